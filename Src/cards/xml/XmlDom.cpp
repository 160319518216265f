/*
 * Reads and writes XML through the Xerces DOM. A parse limits size and nesting and refuses
 * anything outside the document before handing it out; the document stays with its parser, which
 * must therefore outlive it and the text pointers taken from it. The lookup helpers search direct
 * children, following siblings or attributes and accept a null node, while the building helpers
 * create nodes from the target's own document. Serialize borrows its output target from a factory
 * that owns it, and a named file is first written as a temporary copy and then renamed into place.
 */
#include "cards/xml/XmlDom.h"

#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <system_error>

#include <xercesc/framework/LocalFileFormatTarget.hpp>
#include <xercesc/framework/MemBufFormatTarget.hpp>
#include <xercesc/framework/MemBufInputSource.hpp>
#include <xercesc/framework/StdOutFormatTarget.hpp>
#include <xercesc/framework/LocalFileInputSource.hpp>
#include <xercesc/util/PlatformUtils.hpp>
#include <xercesc/util/SecurityManager.hpp>
#include <xercesc/sax/SAXException.hpp>
#include <xercesc/util/XMLEntityResolver.hpp>
#include <xercesc/util/XMLException.hpp>
#include <xercesc/util/XMLUni.hpp>

#include "brellcore/text/UTF16StringStream.h"
#include "brellcore/text/Unicode.h"
#include "file/mxf/PathUtilities.h"

namespace Vexilo {
namespace XmlDom {
namespace {

using xercesc::DOMNode;

constexpr char16_t kIndex[] = u"Index";
constexpr char16_t kObjectRef[] = u"ObjectRef";
constexpr char16_t kObjectURef[] = u"ObjectURef";
constexpr char16_t kVersion[] = u"Version";
// Internal entities may expand to at most this many characters in all; enough
// for any real document, far too few for an expansion bomb.
constexpr unsigned kEntityExpansionLimit = 10000;

// Any entity or DTD outside the document is refused: the parse fails rather
// than read a file or address that the document names.
class RefuseExternalEntities : public xercesc::XMLEntityResolver {
public:
    xercesc::InputSource* resolveEntity(xercesc::XMLResourceIdentifier*) override
    {
        // Leaves the parser as an exception and becomes a plain false in ParseSource, so callers
        // of the parse functions do not see it.
        throw xercesc::SAXException(u"external entities are not read");
    }
};

// Compares the whole node name. Configure turns namespaces off, so a prefix is part of the name:
// "a:Clip" does not match "Clip".
bool NameIs(const DOMNode* node, std::u16string_view name)
{
    const XMLCh* own = node->getNodeName();
    return own && std::u16string_view(own) == name;
}

// Deepest element nesting below ROOT (its children are at 1), walked without
// recursion; stops once past LIMIT.
std::size_t Depth(const DOMNode* root, std::size_t limit)
{
    // ParseSource starts at the document node, so the document element is at depth 1: for a
    // holding b holding c the result is 3.
    std::size_t depth = 0, deepest = 0;
    const DOMNode* node = root;
    while (node) {
        // Text and comments are walked too, but just elements raise the result.
        if (node->getNodeType() == DOMNode::ELEMENT_NODE && depth > deepest)
            deepest = depth;
        if (deepest > limit)
            return deepest;
        if (const DOMNode* child = node->getFirstChild()) {
            node = child;
            ++depth;
            continue;
        }
        // Climbs until a node has a next sibling, undoing one level per step. Stopping at ROOT
        // keeps the walk from leaving the subtree it was asked about.
        while (node && node != root && !node->getNextSibling()) {
            node = node->getParentNode();
            --depth;
        }
        if (!node || node == root)
            break;
        node = node->getNextSibling();
    }
    return deepest;
}

void Configure(Parser& parser)
{
    // Parsers keep bare pointers to these two objects, so they must outlive each parser that was
    // configured. They are built after EnsureInitialized has started the library, and are
    // therefore destroyed before it is ended.
    static RefuseExternalEntities refuse;
    static xercesc::SecurityManager security;
    security.setEntityExpansionLimit(kEntityExpansionLimit);
    // Val_Auto validates a document that brings a grammar; one without is checked for being well
    // formed.
    parser.setValidationScheme(Parser::Val_Auto);
    parser.setDoNamespaces(false);
    parser.setDoSchema(false);
    parser.setValidationSchemaFullChecking(false);
    // Entity text is merged into the text around it. ElementValue reads just the first child, and
    // an entity reference node there would have no value.
    parser.setCreateEntityReferenceNodes(false);
    parser.setLoadExternalDTD(false);
    // With this on, the parser does not open an entity by itself when a resolver returns none; the
    // resolver set next throws on every request.
    parser.setDisableDefaultEntityResolution(true);
    parser.setXMLEntityResolver(&refuse);
    parser.setSecurityManager(&security);
}

bool ParseSource(Parser& parser, const xercesc::InputSource& source, Document*& document)
{
    try {
        Configure(parser);
        parser.parse(source);
        // Configure installs no error handler, so an error need not throw and a document may exist
        // in spite of it. The count is what reveals it.
        if (parser.getErrorCount() != 0)
            return false;
        Document* parsed = parser.getDocument();
        // Depth stops once it is past the limit, so its result tells that the document is too
        // deep, not how deep it is.
        if (!parsed || Depth(parsed, kMaxDepth) > kMaxDepth)
            return false;
        // Written last, so every failure leaves the caller's pointer as it was.
        document = parsed;
        return true;
    } catch (...) {
        // Parse errors of every kind (xerces, memory, the refusals above) end as
        // a document that is not there; callers read it as empty.
        return false;
    }
}

// Writes to the file at the given path, or to standard output when the path is empty. The factory
// owns the target, and Serialize merely borrows it, so the factory must live until writing is
// over.
class FormatTargetFactoryFile : public FormatTargetFactory {
public:
    explicit FormatTargetFactoryFile(std::string path = {}) : mPath(std::move(path)) {}
    ~FormatTargetFactoryFile() override { delete mTarget; }
    xercesc::XMLFormatTarget* Create() override
    {
        delete mTarget;
        // Cleared before the new target is made: opening the file can throw, and the destructor
        // would then delete the old target a second time.
        mTarget = nullptr;
        if (mPath.empty())
            mTarget = new xercesc::StdOutFormatTarget();
        else
            mTarget = new xercesc::LocalFileFormatTarget(mPath.c_str());
        return mTarget;
    }
    // Closes the file so that it can be moved into place.
    void Close()
    {
        delete mTarget;
        mTarget = nullptr;
    }

private:
    std::string mPath;
    xercesc::XMLFormatTarget* mTarget = nullptr;
};

class FormatTargetFactoryString : public FormatTargetFactory {
public:
    ~FormatTargetFactoryString() override { delete mTarget; }
    xercesc::XMLFormatTarget* Create() override
    {
        delete mTarget;
        // The number is the starting capacity; the buffer grows when the text is longer.
        mTarget = new xercesc::MemBufFormatTarget(1023);
        return mTarget;
    }
    // Null until Create has run, which Serialize does not reach for a null document. The buffer
    // goes with the factory, so its bytes must be copied out before that.
    xercesc::MemBufFormatTarget* Target() const { return mTarget; }

private:
    xercesc::MemBufFormatTarget* mTarget = nullptr;
};

template <class Number>
Number ParseNumber(std::u16string_view text)
{
    brellcore::text::UTF16IStringStream stream{std::u16string(text)};
    Number value = 0;
    stream >> value;
    // A failed extraction gives 0 instead of whatever the stream left in VALUE, so callers cannot
    // tell unreadable text from a real 0.
    return stream ? value : 0;
}

// Looks at the first child node of the first matching element. The result is null when the element
// is missing, is empty or begins with another element, since elements have no node value. The text
// belongs to the document.
const XMLCh* ElementValue(const DOMNode* node, std::u16string_view name)
{
    const Element* element = FindElement(node, name);
    if (!element)
        return nullptr;
    const DOMNode* child = element->getFirstChild();
    return child ? child->getNodeValue() : nullptr;
}

// VALUE is left alone when there is no text, so a caller can preload a default. Text that is there
// but unreadable still replaces it, with 0 in the case of ParseNumber.
template <class Value, class Convert>
void ReadElement(const DOMNode* node, std::u16string_view name, Value& value, Convert convert)
{
    if (const XMLCh* text = ElementValue(node, name))
        value = convert(std::u16string_view(text));
}

// An attribute that is present but empty does have a value, the empty text, and so it replaces
// VALUE; an empty element does not.
template <class Value, class Convert>
void ReadAttribute(const DOMNode* node, std::u16string_view name, Value& value, Convert convert)
{
    if (const XMLCh* text = GetAttributeValue(node, name))
        value = convert(std::u16string_view(text));
}

// Xerces expects a terminated name, which a view does not promise. The temporary copy lives to the
// end of the calling expression, long enough for the call.
std::u16string Terminated(std::u16string_view name) { return std::u16string(name); }

}  // namespace

void EnsureInitialized()
{
    // Started on first use and ended with the module's statics, when the host
    // unloads the plug-in: xerces gives the memory of its own tables back then
    // instead of leaving it behind in the host's process. Nothing of xerces may
    // outlive that (parsers and documents are held by their callers only).
    struct Library {
        Library() { xercesc::XMLPlatformUtils::Initialize(); }
        ~Library() { xercesc::XMLPlatformUtils::Terminate(); }
        Library(const Library&) = delete;
        Library& operator=(const Library&) = delete;
    };
    // The language runs this initialisation once, even when several threads arrive together; the
    // others wait until the library is up.
    static const Library sLibrary;
}

std::shared_ptr<Parser> MakeParser()
{
    // Xerces has to be running before a parser is constructed, so this cannot wait for the first
    // parse.
    EnsureInitialized();
    return std::make_shared<Parser>();
}

FormatTargetFactory::~FormatTargetFactory() = default;

bool ParseDocument(Parser& parser, const std::u16string& path, Document*& document)
{
    EnsureInitialized();
    std::error_code error;
    const std::filesystem::path file(brellcore::text::UTF16to8(path));
    // Folders, pipes and devices are refused here, before their size is asked for or anything is
    // read from them.
    if (!std::filesystem::is_regular_file(file, error))
        return false;
    const auto size = std::filesystem::file_size(file, error);
    // The limit is inclusive: a file of exactly kMaxDocumentBytes is still parsed.
    if (error || size > kMaxDocumentBytes)
        return false;
    try {
        const xercesc::LocalFileInputSource source(path.c_str());
        return ParseSource(parser, source, document);
    } catch (...) {
        // An unreadable path is a document that is not there.
        return false;
    }
}

bool ParseDocumentFromMemory(Parser& parser, const std::string& bytes, Document*& document)
{
    EnsureInitialized();
    if (bytes.size() > kMaxDocumentBytes)
        return false;
    // The source reads BYTES in place without taking them over, which is enough because the parse
    // ends before this function returns. The last argument is a name for messages, not a file to
    // open.
    const xercesc::MemBufInputSource source(reinterpret_cast<const XMLByte*>(bytes.data()), bytes.size(),
                                            u"embedded");
    return ParseSource(parser, source, document);
}

// Returns true just when the serializer reports a complete write. Exceptions end here as false,
// and what reached the target by then stays in it.
bool Serialize(Document* document, FormatTargetFactory& factory)
{
    if (!document)
        return false;
    EnsureInitialized();
    xercesc::DOMLSSerializer* serializer = nullptr;
    xercesc::DOMLSOutput* output = nullptr;
    bool written = false;
    try {
        static const XMLCh kFeatures[] = u"LS";
        xercesc::DOMImplementation* implementation = xercesc::DOMImplementationRegistry::getDOMImplementation(kFeatures);
        if (!implementation)
            return false;
        serializer = static_cast<xercesc::DOMImplementationLS*>(implementation)->createLSSerializer();
        output = static_cast<xercesc::DOMImplementationLS*>(implementation)->createLSOutput();
        serializer->setNewLine(u"\n");
        output->setEncoding(u"UTF-8");
        xercesc::DOMConfiguration* config = serializer->getDomConfig();
        for (const XMLCh* option : {xercesc::XMLUni::fgDOMWRTSplitCdataSections,
                                    xercesc::XMLUni::fgDOMWRTDiscardDefaultContent,
                                    xercesc::XMLUni::fgDOMWRTFormatPrettyPrint}) {
            // Setting an option the serializer does not support would throw and lose the whole
            // write; such an option is skipped.
            if (config->canSetParameter(option, true))
                config->setParameter(option, true);
        }
        if (xercesc::XMLFormatTarget* target = factory.Create()) {
            // The output does not take the target over. It is released below while the factory,
            // held by the caller, still has the target.
            output->setByteStream(target);
            written = serializer->write(document, output);
        }
    } catch (...) {
        // Writing failed part way; the answer says so.
        written = false;
    }
    // Reached after an exception too. Either pointer may still be null if its creation threw, and
    // these objects are given back with release, not delete.
    if (output)
        output->release();
    if (serializer)
        serializer->release();
    return written;
}

bool SerializeToFile(Document* document, const std::u16string& path)
{
    // An empty path means standard output, where there is nothing to rename.
    if (path.empty()) {
        FormatTargetFactoryFile factory;
        return Serialize(document, factory);
    }
    const std::string target = brellcore::text::UTF16to8(path);
    // For "clip.xml" in process 4242 this is "clip.xml.writing-4242". It lies in the same folder,
    // so the rename stays within one file system, and the process id keeps two processes from
    // writing the same copy.
    const std::string temporary = target + ".writing-" + std::to_string(::getpid());
    bool written = false;
    {
        FormatTargetFactoryFile factory(temporary);
        written = Serialize(document, factory);
        try {
            factory.Close();
        } catch (...) {
            // The last bytes could not be flushed: the copy is incomplete.
            written = false;
        }
    }
    std::error_code error;
    // Runs after the factory has closed the file. The rename replaces an existing target in one
    // step, so a failed write leaves the earlier document untouched.
    if (written)
        std::filesystem::rename(temporary, target, error);
    if (!written || error) {
        // ERROR is reused and its old content lost, which does not matter: the answer is already
        // false.
        std::filesystem::remove(temporary, error);
        return false;
    }
    return true;
}

bool SerializeToString(Document* document, std::string& text)
{
    FormatTargetFactoryString factory;
    text.clear();
    const bool written = Serialize(document, factory);
    // Also runs after a failed write, so TEXT may then hold the part that got through; the return
    // value decides whether it counts.
    if (const xercesc::MemBufFormatTarget* target = factory.Target()) {
        const char* bytes = reinterpret_cast<const char*>(target->getRawBuffer());
        // Takes the shorter of the length up to the first zero byte and the length the target
        // reports. XML text contains no zero character, so nothing of a UTF-8 document is cut off.
        text.assign(bytes, std::char_traits<char>::length(bytes) < target->getLen()
                               ? std::char_traits<char>::length(bytes)
                               : target->getLen());
    }
    return written;
}

// Gives the first match among the direct children, in document order; deeper descendants are not
// searched.
Element* FindElement(const Node* node, std::u16string_view name)
{
    if (!node)
        return nullptr;
    for (DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
        if (child->getNodeType() == DOMNode::ELEMENT_NODE && NameIs(child, name))
            return static_cast<Element*>(child);
    return nullptr;
}

Element* FindElementFrom(const Node* node, std::u16string_view name) { return FindElement(node, name); }

// The search begins after NODE, so passing each result back in visits all the later siblings of
// that name.
Element* FindNextSiblingElement(const Node* node, std::u16string_view name)
{
    if (!node)
        return nullptr;
    for (DOMNode* next = node->getNextSibling(); next; next = next->getNextSibling())
        if (next->getNodeType() == DOMNode::ELEMENT_NODE && NameIs(next, name))
            return static_cast<Element*>(next);
    return nullptr;
}

// Always assigns: a missing or empty element clears TEXT, where the number readers keep the old
// value.
void GetElementText(const Node* node, std::u16string_view name, std::u16string& text)
{
    const XMLCh* value = ElementValue(node, name);
    text = value ? std::u16string(value) : std::u16string();
}

const char16_t* GetElementValue(const Node* node, std::u16string_view name) { return ElementValue(node, name); }

void CopyElementText(const Node* node, std::u16string_view name, char16_t* buffer, std::size_t capacity)
{
    if (!buffer || capacity == 0)
        return;
    const XMLCh* value = ElementValue(node, name);
    const std::u16string_view text = value ? value : u"";
    // CAPACITY counts the terminator as well: "ABCD" fits into 5 units, while with 4 it is cut to
    // "ABC". The buffer is terminated in both cases.
    const std::size_t count = text.size() < capacity ? text.size() : capacity - 1;
    text.copy(buffer, count);
    buffer[count] = 0;
}

std::uint32_t ParseUInt32(std::u16string_view text) { return ParseNumber<std::uint32_t>(text); }
std::int32_t ParseInt32(std::u16string_view text) { return ParseNumber<std::int32_t>(text); }
std::int64_t ParseInt64(std::u16string_view text) { return ParseNumber<std::int64_t>(text); }
float ParseFloat(std::u16string_view text) { return ParseNumber<float>(text); }
// The match is exact: "TRUE" and "1" are false.
bool ParseBool(std::u16string_view text) { return text == u"true"; }

void GetInt(const Node* node, std::u16string_view name, std::int32_t& value)
{
    // Converts with MXFUtils::ParseInt, whereas GetInt32 goes through the stream, so the two need
    // not agree on malformed text.
    ReadElement(node, name, value, [](std::u16string_view t) { return MXFUtils::ParseInt(t); });
}
void GetUInt32(const Node* node, std::u16string_view name, std::uint32_t& value)
{
    ReadElement(node, name, value, ParseUInt32);
}
void GetInt32(const Node* node, std::u16string_view name, std::int32_t& value)
{
    ReadElement(node, name, value, ParseInt32);
}
void GetInt64(const Node* node, std::u16string_view name, std::int64_t& value)
{
    ReadElement(node, name, value, ParseInt64);
}
void GetFloat(const Node* node, std::u16string_view name, float& value) { ReadElement(node, name, value, ParseFloat); }
void GetBool(const Node* node, std::u16string_view name, bool& value) { ReadElement(node, name, value, ParseBool); }

// Always assigns, so a missing element means false; GetBool would keep the caller's value.
void GetFlag(const Node* node, std::u16string_view name, bool& value)
{
    const XMLCh* text = ElementValue(node, name);
    value = text && std::u16string_view(text) == u"true";
}

const char16_t* GetAttributeValue(const Node* node, std::u16string_view name)
{
    if (!node)
        return nullptr;
    const xercesc::DOMNamedNodeMap* attributes = node->getAttributes();
    // Elements are the nodes with an attribute map; text, comments and the document itself give
    // null.
    if (!attributes)
        return nullptr;
    const DOMNode* attribute = attributes->getNamedItem(Terminated(name).c_str());
    return attribute ? attribute->getNodeValue() : nullptr;
}

void GetAttributeText(const Node* node, std::u16string_view name, std::u16string& text)
{
    ReadAttribute(node, name, text, [](std::u16string_view t) { return std::u16string(t); });
}
void GetAttributeInt(const Node* node, std::u16string_view name, std::int32_t& value)
{
    ReadAttribute(node, name, value, [](std::u16string_view t) { return MXFUtils::ParseInt(t); });
}
void GetAttributeUInt32(const Node* node, std::u16string_view name, std::uint32_t& value)
{
    ReadAttribute(node, name, value, ParseUInt32);
}
void GetAttributeBool(const Node* node, std::u16string_view name, bool& value)
{
    ReadAttribute(node, name, value, ParseBool);
}

// Adds one entry per child element to what REFS already holds. A child without the attribute adds
// 0, which keeps positions aligned: children with 5, none and 7 give 5, 0, 7.
void ReadObjectRefs(const Node* node, std::vector<std::int32_t>& refs)
{
    if (!node)
        return;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        std::int32_t ref = 0;
        GetAttributeInt(child, kObjectRef, ref);
        refs.push_back(ref);
    }
}

void ReadObjectURefs(const Node* node, std::vector<std::u16string>& refs)
{
    if (!node)
        return;
    for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling()) {
        if (child->getNodeType() != DOMNode::ELEMENT_NODE)
            continue;
        std::u16string ref;
        GetAttributeText(child, kObjectRef, ref);
        // The second attribute is consulted when the first is missing or empty. With neither, an
        // empty entry is added, so entries still line up with the child elements.
        if (ref.empty())
            GetAttributeText(child, kObjectURef, ref);
        refs.push_back(ref);
    }
}

Element* CreateElement(Node* node, std::u16string_view name, const char16_t* text)
{
    if (!node)
        return nullptr;
    // A document node has no owner document, so it has to stand for itself when the new element is
    // to go directly below it.
    Document* document = node->getNodeType() == DOMNode::DOCUMENT_NODE ? static_cast<Document*>(node)
                                                                       : node->getOwnerDocument();
    if (!document)
        return nullptr;
    Element* element = document->createElement(Terminated(name).c_str());
    // Null text leaves the element without children, while empty text still gives it a text node.
    // The element belongs to the document but is not in the tree until a caller inserts it.
    if (text)
        element->appendChild(document->createTextNode(text));
    return element;
}

Element* AppendElement(Node* node, std::u16string_view name, const char16_t* text)
{
    Element* element = CreateElement(node, name, text);
    if (element)
        node->appendChild(element);
    return element;
}

Element* AppendTextElement(Node* node, std::u16string_view name, const std::u16string& text)
{
    return AppendElement(node, name, text.c_str());
}

Element* AppendVersionedElement(Node* node, std::u16string_view name, const char16_t* text, const char16_t* version)
{
    Element* element = AppendElement(node, name, text);
    if (element && version)
        element->setAttribute(kVersion, version);
    return element;
}

Element* InsertTextElementBefore(Node* node, Node* referenceChild, std::u16string_view name, const char16_t* text)
{
    Element* element = CreateElement(node, name, text);
    // REFERENCECHILD must be a child of NODE; when it is null, the DOM appends the element at the
    // end.
    if (element)
        node->insertBefore(element, referenceChild);
    return element;
}

std::size_t CountChildElements(const Node* node)
{
    std::size_t count = 0;
    if (node)
        for (const DOMNode* child = node->getFirstChild(); child; child = child->getNextSibling())
            count += child->getNodeType() == DOMNode::ELEMENT_NODE;
    return count;
}

Element* AppendIndexedElement(Node* node, std::u16string_view name, const char16_t* text)
{
    // Counted before the element is added, which makes the index zero-based: below a node with two
    // child elements the new one gets 2. TEXT becomes the reference attribute, not the content.
    const std::size_t index = CountChildElements(node);
    Element* element = AppendElement(node, name, nullptr);
    if (!element)
        return nullptr;
    element->setAttribute(kIndex, brellcore::text::UTF8to16(std::to_string(index)).c_str());
    element->setAttribute(kObjectRef, text ? text : u"");
    return element;
}

void SetIndexAttribute(const Node* node, Element* element)
{
    if (!element)
        return;
    // Expects ELEMENT to be the last child element of NODE already, hence the subtraction: as the
    // third it gets 2. The cast comes first, so a node without child elements gives -1 and not a
    // huge unsigned number.
    const std::int64_t index = static_cast<std::int64_t>(CountChildElements(node)) - 1;
    element->setAttribute(kIndex, brellcore::text::UTF8to16(std::to_string(index)).c_str());
}

void SetFirstChildValue(Node* node, const char16_t* value)
{
    if (node && node->getFirstChild())
        node->getFirstChild()->setNodeValue(value);
}

Element* SetElementText(Node* node, std::u16string_view name, const char16_t* text)
{
    // Just the first child element of that name is considered; later ones with the same name stay
    // as they are.
    if (Element* element = FindElement(node, name)) {
        SetFirstChildValue(element, text);
        return element;
    }
    return AppendElement(node, name, text);
}

}  // namespace XmlDom
}  // namespace Vexilo
