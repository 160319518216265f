/*
 * Compares the frames a clip decodes to with its reference MD5s and prints the outcome instead of
 * asserting it, so a mismatch does not fail the test. The environment steers it: MEDIA names the
 * clip, LIST the reference list ("native" if unset), ORDER the frames to ask for and TRACE the
 * trace level. Events logged on the way are printed last.
 */
#include <gtest/gtest.h>
#include <cstdio>
#include <cstdlib>
#include "FrameSession.h"
#include "MediaFrames.h"
#include "hostsdk/PixelFormats.h"
#include "support/TestMedia.h"
#include "testhost/BasicSuiteHost.h"
#include "testhost/TraceCapture.h"
TEST(Explore, One) {
  const std::string media = std::getenv("MEDIA");
  const std::string list = std::getenv("LIST") ? std::getenv("LIST") : "native";
  VexiloHost::BasicSuiteHost::Instance().Reset();
  auto host = std::make_unique<VexiloHost::TestHost>();
  DecodeTest::EventLog::Instance().Offer(*host);
  host->Init();
  host->FrameCache().SetCapacity(10000);
  DecodeTest::FrameSession s(*host, VexiloTest::MediaPath(media));
  auto md5 = QuenzaTest::ReferenceMD5s(media, list);
  auto ref = QuenzaTest::ReferenceFor(media);
  std::string pixfmt = ref["video_framemd5"][list]["pix_fmt"];
  VexiloHost::TraceCapture cap([](const VexiloHost::TracedLine& l){ std::fputs(l.line.c_str(), stdout); });
  if (std::getenv("TRACE")) cap.Enable("Vexilo", std::atoi(std::getenv("TRACE")));
  const char* order = std::getenv("ORDER");
  std::vector<int> frames;
  // strtol moves p past each number and the comma is then skipped, so "5,3,5" requests frames 5, 3
  // and 5 in that order.
  if (order) { for (const char* p = order; *p;) { frames.push_back(std::strtol(p, const_cast<char**>(&p), 10)); if (*p==',') ++p; } }
  else for (size_t i=0;i<md5.size();i++) frames.push_back(i);
  for (int i : frames) {
    auto a = s.Request(i);
    std::string h = a.buffer ? DecodeTest::HashFrame(a.buffer, pixfmt) : "";
    DecodeTest::Dispose(a.buffer);
    // Stays -1 when no reference matches; among identical references the last index wins.
    int same=-1; for (size_t j=0;j<md5.size();j++) if (md5[j]==h) same=j;
    std::printf("frame %d answer %d equals ref %d\n", i, a.answer, same);
  }
  for (auto& t : DecodeTest::EventLog::Instance().Texts()) { std::string u(t.begin(), t.end()); std::printf("event: %s\n", u.c_str()); }
  host->Shutdown();
}
