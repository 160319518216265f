/*
 * Turns the mastering display in an XML text into a fresh record. The code descends a fixed path
 * of elements, picks a zeroed or copied starting record, and lays the document's values over it.
 * The previous record is shared and const, so it is copied, not altered.
 */
#include "file/HDRMasterData.h"

#include <string_view>

#include "cards/xml/XmlDom.h"

namespace Vexilo {

namespace {

constexpr std::u16string_view kPluginNode = u"PluginNode";
constexpr std::u16string_view kDolbyEDR = u"DolbyEDR";
constexpr std::u16string_view kCharacteristics = u"Characteristics";
constexpr std::u16string_view kMasteringDisplay = u"MasteringDisplay";
constexpr std::u16string_view kPrimaries = u"Primaries";
constexpr std::u16string_view kRed = u"Red";
constexpr std::u16string_view kBlue = u"Blue";
constexpr std::u16string_view kGreen = u"Green";
constexpr std::u16string_view kWhitePoint = u"WhitePoint";
constexpr std::u16string_view kEncoding = u"Encoding";

// "x,y" split at the first comma, each half a number (0 when it does not begin
// with one); a text without a comma leaves the pair alone.
void ReadPair(const XmlDom::Node* node, std::u16string_view name, float pair[2])
{
    std::u16string text;
    XmlDom::GetElementText(node, name, text);
    const std::size_t comma = text.find(u',');
    if (comma == std::u16string::npos)
        return;
    // For "0.68,0.32" the comma is at 4, giving 0.68 and 0.32; a further comma stays in the second
    // half.
    pair[0] = XmlDom::ParseFloat(std::u16string_view(text).substr(0, comma));
    pair[1] = XmlDom::ParseFloat(std::u16string_view(text).substr(comma + 1));
}

}  // namespace

bool ReadHDRMetadataDocument(const std::string& xml, const std::shared_ptr<const HDRMasterData>& previous,
                             std::shared_ptr<const HDRMasterData>& result)
{
    const std::shared_ptr<XmlDom::Parser> parser = XmlDom::MakeParser();
    XmlDom::Document* document = nullptr;
    if (!parser || !XmlDom::ParseDocumentFromMemory(*parser, xml, document) || !document)
        return false;
    const XmlDom::Node* node = document->getDocumentElement();
    // Each search starts from the element found before, so the order of the names is the path.
    for (std::u16string_view name : {kPluginNode, kDolbyEDR, kCharacteristics, kMasteringDisplay}) {
        node = XmlDom::FindElement(node, name);
        if (!node)
            return false;
    }
    std::shared_ptr<HDRMasterData> data;
    if (const XmlDom::Element* primaries = XmlDom::FindElement(node, kPrimaries)) {
        data = std::make_shared<HDRMasterData>();
        // The record starts zeroed, so a colour without a pair stays 0, 0 and does not fall back
        // to the previous record.
        ReadPair(primaries, kRed, data->mRed);
        ReadPair(primaries, kBlue, data->mBlue);
        ReadPair(primaries, kGreen, data->mGreen);
    } else if (previous) {
        data = std::make_shared<HDRMasterData>(*previous);
    }
    // Without primaries or a previous record there is nothing to fill: the result becomes null,
    // yet the answer is still true.
    if (data) {
        ReadPair(node, kWhitePoint, data->mWhitePoint);
        std::u16string encoding;
        XmlDom::GetElementText(node, kEncoding, encoding);
        // The match is exact, so "pq" clears a flag copied from the previous record.
        data->mPQ = encoding == u"PQ";
    }
    result = std::move(data);
    return true;
}

}  // namespace Vexilo
