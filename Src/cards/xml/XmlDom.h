#pragma once
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <xercesc/dom/DOM.hpp>
#include <xercesc/parsers/XercesDOMParser.hpp>

namespace Vexilo {

// A thin layer over the xerces-c DOM shared by the card code (clip XML read,
// changed and written back) and the media file descriptor (HDR metadata XML
// embedded in a file). Everything runs on the caller's thread.
//
// Documents come from outside (cards, files), so parsing never loads an
// external DTD or entity, refuses documents nested deeper than kMaxDepth or
// larger than kMaxDocumentBytes, and never throws: a document that cannot be
// parsed is a false answer, which callers treat as an empty document.
namespace XmlDom {

using Node = xercesc::DOMNode;
using Element = xercesc::DOMElement;
using Document = xercesc::DOMDocument;
using Parser = xercesc::XercesDOMParser;

constexpr std::size_t kMaxDepth = 64;
constexpr std::size_t kMaxDocumentBytes = std::size_t(16) << 20;

// Starts xerces once per process; every function below calls it itself.
void EnsureInitialized();

// A parser made the way ParseDocument expects (default memory manager). The
// documents it parses belong to it and live as long as it.
std::shared_ptr<Parser> MakeParser();

// Parses the file at PATH; false (DOCUMENT unchanged) for a missing file, a
// parse error, a document too deep or too large, or one that names an external
// DTD or entity.
bool ParseDocument(Parser& parser, const std::u16string& path, Document*& document);
// The same for a document held in memory (XML embedded in a file).
bool ParseDocumentFromMemory(Parser& parser, const std::string& bytes, Document*& document);

// Output targets of Serialize; each owns the xerces target it makes.
class FormatTargetFactory {
public:
    virtual ~FormatTargetFactory();
    virtual xercesc::XMLFormatTarget* Create() = 0;
};

bool Serialize(Document* document, FormatTargetFactory& factory);
// Writes DOCUMENT as UTF-8 to PATH, replacing the file at once: the document is
// written beside it and moved over it, so a failed write leaves the old file.
// An empty path writes to standard output.
bool SerializeToFile(Document* document, const std::u16string& path);
bool SerializeToString(Document* document, std::string& text);

// Finding and reading; every function answers "nothing" for a null node.
Element* FindElement(const Node* node, std::u16string_view name);
Element* FindElementFrom(const Node* node, std::u16string_view name);
Element* FindNextSiblingElement(const Node* node, std::u16string_view name);
void GetElementText(const Node* node, std::u16string_view name, std::u16string& text);
const char16_t* GetElementValue(const Node* node, std::u16string_view name);
// Copies the text and a terminating zero into BUFFER of CAPACITY characters,
// cut to fit; an empty text when the element is missing.
void CopyElementText(const Node* node, std::u16string_view name, char16_t* buffer, std::size_t capacity);

// Typed readers: set VALUE only when the element and its text exist.
void GetInt(const Node* node, std::u16string_view name, std::int32_t& value);
void GetUInt32(const Node* node, std::u16string_view name, std::uint32_t& value);
void GetInt32(const Node* node, std::u16string_view name, std::int32_t& value);
void GetInt64(const Node* node, std::u16string_view name, std::int64_t& value);
void GetFloat(const Node* node, std::u16string_view name, float& value);
void GetBool(const Node* node, std::u16string_view name, bool& value);
// False unless the element's text is exactly "true".
void GetFlag(const Node* node, std::u16string_view name, bool& value);

// Text conversions: decimal through the core library's UTF-16 stream (leading
// blanks skipped, reading stops at the first character not of the number); 0
// when no number can be read.
std::uint32_t ParseUInt32(std::u16string_view text);
std::int32_t ParseInt32(std::u16string_view text);
std::int64_t ParseInt64(std::u16string_view text);
float ParseFloat(std::u16string_view text);
bool ParseBool(std::u16string_view text);

// Attribute readers; the out values are set only when the attribute exists.
const char16_t* GetAttributeValue(const Node* node, std::u16string_view name);
void GetAttributeText(const Node* node, std::u16string_view name, std::u16string& text);
void GetAttributeInt(const Node* node, std::u16string_view name, std::int32_t& value);
void GetAttributeUInt32(const Node* node, std::u16string_view name, std::uint32_t& value);
void GetAttributeBool(const Node* node, std::u16string_view name, bool& value);
// "ObjectRef" of each child element in order (0 when missing).
void ReadObjectRefs(const Node* node, std::vector<std::int32_t>& refs);
// "ObjectRef" text of each child element, or "ObjectURef" when that is empty.
void ReadObjectURefs(const Node* node, std::vector<std::u16string>& refs);

// Building and changing. A null TEXT adds no text child.
Element* CreateElement(Node* node, std::u16string_view name, const char16_t* text);
Element* AppendElement(Node* node, std::u16string_view name, const char16_t* text);
Element* AppendTextElement(Node* node, std::u16string_view name, const std::u16string& text);
Element* AppendVersionedElement(Node* node, std::u16string_view name, const char16_t* text, const char16_t* version);
Element* InsertTextElementBefore(Node* node, Node* referenceChild, std::u16string_view name, const char16_t* text);
std::size_t CountChildElements(const Node* node);
Element* AppendIndexedElement(Node* node, std::u16string_view name, const char16_t* text);
void SetIndexAttribute(const Node* node, Element* element);
void SetFirstChildValue(Node* node, const char16_t* value);
Element* SetElementText(Node* node, std::u16string_view name, const char16_t* text);

}  // namespace XmlDom
}  // namespace Vexilo
