/*
 * Runs the XML helpers against real files: a test writes text into a temporary folder, parses it,
 * reads elements, numbers, flags and references from the tree, and in one case changes the tree
 * and writes it back. The fixture's parser serves every Parse call of a test, and the tests use
 * the returned document pointers without releasing them. The last test goes through input that
 * must yield no document at all.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <fstream>
#include <string>

#include "brellcore/text/Unicode.h"
#include "cards/xml/XmlDom.h"
#include "support/TestMedia.h"

namespace {

namespace X = Vexilo::XmlDom;
using brellcore::text::UTF8to16;

// The root counts as one level: Nested(2) gives "<e><e></e></e>", and Nested(0) an empty text.
std::string Nested(std::size_t depth)
{
    std::string text;
    for (std::size_t i = 0; i < depth; ++i)
        text += "<e>";
    for (std::size_t i = 0; i < depth; ++i)
        text += "</e>";
    return text;
}

class XmlDomTest : public ::testing::Test {
protected:
    // Parses TEXT from a file of the temporary folder; null when refused.
    X::Document* Parse(const std::string& text)
    {
        // The counter keeps each document in a file of its own, and the write test also uses it to
        // work out how many files the folder should hold.
        const auto path = mDir / ("doc" + std::to_string(mCount++) + ".xml");
        // The stream is a temporary that dies at the end of this statement, so the file is flushed
        // and closed before the parser opens it.
        std::ofstream(path, std::ios::binary) << text;
        X::Document* document = nullptr;
        return X::ParseDocument(*mParser, UTF8to16(path.string()), document) ? document : nullptr;
    }

    VexiloTest::TempDir mDir;
    std::shared_ptr<X::Parser> mParser = X::MakeParser();
    int mCount = 0;
};

TEST_F(XmlDomTest, FindsDirectChildElementsOnly)
{
    // A comment with the searched name and a deeper element of that name both come before the
    // direct child, so a search that entered Inner would return "deep".
    X::Document* doc = Parse("<Root><!--ClipContent--><Inner><ClipContent>deep</ClipContent></Inner>"
                             "<ClipContent>near</ClipContent><ClipContent>second</ClipContent></Root>");
    ASSERT_TRUE(doc);
    X::Element* root = doc->getDocumentElement();
    X::Element* found = X::FindElement(root, u"ClipContent");
    std::u16string text;
    X::GetElementText(root, u"ClipContent", text);
    EXPECT_EQ(text, u"near");
    ASSERT_TRUE(found);
    X::Element* next = X::FindNextSiblingElement(found, u"ClipContent");
    ASSERT_TRUE(next);
    // The text still holds "near" here, so the empty result shows that GetElementText overwrites
    // it.
    X::GetElementText(next->getParentNode(), u"Inner", text);
    EXPECT_EQ(text, u"");  // first child of Inner is an element
    EXPECT_EQ(X::FindElement(nullptr, u"ClipContent"), nullptr);
    // Inner and the two direct ClipContent elements count; the comment and the nested element do
    // not.
    EXPECT_EQ(X::CountChildElements(root), 3u);
}

TEST_F(XmlDomTest, TypedReadersConvertOrLeaveTheValue)
{
    X::Document* doc = Parse("<R><N>42</N><X>x</X><E/><B>True</B><T>true</T><L>  -12abc</L></R>");
    ASSERT_TRUE(doc);
    const X::Element* r = doc->getDocumentElement();
    std::uint32_t u = 7;
    X::GetUInt32(r, u"N", u);
    EXPECT_EQ(u, 42u);
    // Text without digits still converts, to 0, and replaces the 42; only missing or empty
    // elements leave the value alone.
    X::GetUInt32(r, u"X", u);
    EXPECT_EQ(u, 0u);
    u = 7;
    X::GetUInt32(r, u"Missing", u);
    EXPECT_EQ(u, 7u);
    X::GetUInt32(r, u"E", u);  // an empty element has no text
    EXPECT_EQ(u, 7u);
    std::int32_t i = 0;
    // Leading blanks are skipped and the conversion stops at the first character that is not a
    // digit, so "  -12abc" gives -12.
    X::GetInt(r, u"L", i);
    EXPECT_EQ(i, -12);
    // Both start as true, so a false afterwards proves that the reader wrote it: "True" with a
    // capital does not count as true.
    bool flag = true, value = true;
    X::GetFlag(r, u"B", flag);
    X::GetBool(r, u"B", value);
    EXPECT_FALSE(flag);
    EXPECT_FALSE(value);
    value = true;
    X::GetBool(r, u"Missing", value);
    EXPECT_TRUE(value);
    X::GetFlag(r, u"T", flag);
    EXPECT_TRUE(flag);
}

TEST_F(XmlDomTest, BuildsChangesAndWritesInPlace)
{
    X::Document* doc = Parse("<Clip Index=\"3\"><Name>old</Name><Refs><A ObjectRef=\"5\"/><B ObjectURef=\"u\"/></Refs></Clip>");
    ASSERT_TRUE(doc);
    X::Element* clip = doc->getDocumentElement();
    X::SetElementText(clip, u"Name", u"new");
    X::SetElementText(clip, u"Added", u"at end");
    X::AppendIndexedElement(clip, u"Item", u"9");
    std::vector<std::int32_t> refs;
    X::ReadObjectRefs(X::FindElement(clip, u"Refs"), refs);
    // B has no ObjectRef and still takes a place in the list, as 0.
    EXPECT_EQ(refs, (std::vector<std::int32_t>{5, 0}));
    std::vector<std::u16string> urefs;
    X::ReadObjectURefs(X::FindElement(clip, u"Refs"), urefs);
    // A has no ObjectURef, so its ObjectRef "5" stands in as text.
    EXPECT_EQ(urefs, (std::vector<std::u16string>{u"5", u"u"}));

    const auto path = mDir / "out.xml";
    std::ofstream(path) << "an older file that must be replaced";
    ASSERT_TRUE(X::SerializeToFile(doc, UTF8to16(path.string())));
    X::Document* again = nullptr;
    auto parser = X::MakeParser();
    ASSERT_TRUE(X::ParseDocument(*parser, UTF8to16(path.string()), again));
    std::u16string text;
    X::GetElementText(again->getDocumentElement(), u"Name", text);
    EXPECT_EQ(text, u"new");
    const X::Node* last = again->getDocumentElement()->getLastChild();
    // Text nodes may follow the last element, so the loop steps back over them; it ends with null
    // if there is no element.
    while (last && last->getNodeType() != X::Node::ELEMENT_NODE)
        last = last->getPreviousSibling();
    ASSERT_TRUE(last);
    EXPECT_EQ(std::u16string(last->getNodeName()), u"Item");
    std::u16string index;
    X::GetAttributeText(last, u"Index", index);
    // The 9 given to AppendIndexedElement is not the Index; the attribute reads 3.
    EXPECT_EQ(index, u"3");
    EXPECT_EQ(std::distance(std::filesystem::directory_iterator(mDir.path()), std::filesystem::directory_iterator()),
              mCount + 1);  // no temporary left beside the written file

    std::string bytes;
    ASSERT_TRUE(X::SerializeToString(doc, bytes));
    EXPECT_NE(bytes.find("<Name>new</Name>"), std::string::npos);
    // Text stored as 16-bit units would have a zero byte beside each ASCII character.
    EXPECT_EQ(bytes.find('\0'), std::string::npos);
}

// Documents come from cards and files: nothing they name outside themselves is
// read, nesting and size are bounded, and a refused document is simply absent.
TEST_F(XmlDomTest, RefusesWhatADocumentMustNotMakeItDo)
{
    const auto secret = mDir / "secret.txt";
    std::ofstream(secret) << "private";
    // The entity chain grows tenfold a step, from 20 characters in a0 to 200,000 in a4, so its
    // four uses would expand to 800,000. The blank-filled document exceeds kMaxDocumentBytes by
    // the seven bytes of its tags.
    const std::string cases[] = {
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"file://" + secret.string() + "\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"" + secret.string() + "\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY x SYSTEM \"http://127.0.0.1:9/x\">]><a>&x;</a>",
        "<!DOCTYPE a [<!ENTITY % p SYSTEM \"" + secret.string() + "\"> %p;]><a/>",
        "<!DOCTYPE a [<!ENTITY a0 \"xxxxxxxxxxxxxxxxxxxx\"><!ENTITY a1 \"&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;&a0;\">"
        "<!ENTITY a2 \"&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;&a1;\"><!ENTITY a3 \"&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;&a2;\">"
        "<!ENTITY a4 \"&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;&a3;\">]><a>&a4;&a4;&a4;&a4;</a>",
        Nested(65),
        Nested(200000),
        "<a>" + std::string(X::kMaxDocumentBytes, ' ') + "</a>",
        "<a><b></a>",
    };
    for (const std::string& text : cases) {
        X::Document* doc = Parse(text);
        std::string shown;
        if (doc)
            X::SerializeToString(doc, shown);
        // The message is cut to 120 characters because Nested(200000) alone is 1.4 million long.
        EXPECT_EQ(doc, nullptr) << text.substr(0, 120);
        EXPECT_EQ(shown.find("private"), std::string::npos);
    }
    // The deepest permitted document must still parse, with the same parser that has just refused
    // all the cases.
    EXPECT_NE(Parse(Nested(X::kMaxDepth)), nullptr);
    X::Document* none = nullptr;
    EXPECT_FALSE(X::ParseDocument(*mParser, UTF8to16((mDir / "missing.xml").string()), none));
    EXPECT_FALSE(X::ParseDocument(*mParser, UTF8to16(mDir.path().string()), none));
}

}  // namespace
