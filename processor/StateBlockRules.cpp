#include "processor/StateBlockRules.h"

#include <algorithm>
#include <cstdint>
#include <cstring>

namespace
{
constexpr int headerBytes = 8;
const unsigned char blockMagic[4] = { 0x56, 0x43, 0x32, 0x21 };
// The root, then its PARAM children: nothing in the format nests deeper.
constexpr int maxElementDepth = 2;

bool isScalarValue (uint32_t code) noexcept { return code <= 0x10FFFF && (code < 0xD800 || code > 0xDFFF); }

// Shortest forms only, no surrogates, nothing above U+10FFFF, no sequence cut short. JUCE steps
// over a malformed sequence by its lead byte alone, past the end of the text if need be.
bool isStrictUtf8 (std::string_view text) noexcept
{
    const auto* p = reinterpret_cast<const unsigned char*> (text.data());
    const auto* const end = p + text.size();
    while (p < end)
    {
        const unsigned lead = *p++;
        if (lead < 0x80)
            continue;

        // 0xC0, 0xC1 and 0xF5 .. 0xFF begin no shortest form of a scalar value.
        int extraBytes = 0;
        if (lead >= 0xC2 && lead <= 0xDF)
            extraBytes = 1;
        else if (lead >= 0xE0 && lead <= 0xEF)
            extraBytes = 2;
        else if (lead >= 0xF0 && lead <= 0xF4)
            extraBytes = 3;
        else
            return false;
        const uint32_t smallest[] = { 0, 0x80, 0x800, 0x10000 };

        if (end - p < extraBytes)
            return false;
        uint32_t code = lead & (0x3Fu >> extraBytes);
        for (int i = 0; i < extraBytes; ++i, ++p)
        {
            if ((*p & 0xC0) != 0x80)
                return false;
            code = code << 6 | (*p & 0x3Fu);
        }
        if (code < smallest[extraBytes] || ! isScalarValue (code))
            return false;
    }
    return true;
}

// Walks the markup the way the writer lays it out: an optional leading XML declaration, then
// elements with quoted attributes, text, comments and CDATA sections. It counts the element
// depth before the parser recurses into it, and refuses every construct on which the parser
// recurses without bound (entities beyond the five predefined ones, DOCTYPE) or loops
// (processing instructions), and every tag that could make it see another nesting than this.
class MarkupScanner
{
public:
    explicit MarkupScanner (std::string_view textToScan) noexcept : text (textToScan) {}

    bool keepsToTheFormat() noexcept
    {
        if (startsWith ("<?xml") && isSpace (peek (5)) && ! skipPast ("?>", 5))
            return false;

        int depth = 0;
        while (pos < text.size())
        {
            bool selfClosing = false;
            if (peek() == '&')
            {
                if (! reference())
                    return false;
            }
            else if (peek() != '<')
                ++pos;
            else if (startsWith ("<!--"))
            {
                if (! skipPast ("-->", 4))
                    return false;
            }
            else if (startsWith ("<![CDATA["))
            {
                if (! skipPast ("]]>", 9))
                    return false;
            }
            else if (startsWith ("<!") || startsWith ("<?"))
                return false; // DOCTYPE, other declarations, processing instructions
            else if (startsWith ("</"))
            {
                if (! closingTag() || --depth < 0)
                    return false;
            }
            else if (! openingTag (selfClosing) || ++depth > maxElementDepth)
                return false;

            if (selfClosing)
                --depth;
        }
        return true;
    }

private:
    std::string_view text;
    size_t pos = 0;

    char peek (size_t ahead = 0) const noexcept { return pos + ahead < text.size() ? text[pos + ahead] : '\0'; }

    bool startsWith (std::string_view s) const noexcept { return text.compare (pos, s.size(), s) == 0; }

    static bool isSpace (char c) noexcept { return c == ' ' || c == '\t' || c == '\n' || c == '\r'; }

    // ASCII letters, digits and "_-:.", and any character beyond ASCII.
    static bool isNameChar (char c) noexcept
    {
        const auto u = static_cast<unsigned char> (c);
        return (u >= 'a' && u <= 'z') || (u >= 'A' && u <= 'Z') || (u >= '0' && u <= '9') || u == '_' || u == '-'
               || u == ':' || u == '.' || u >= 0x80;
    }

    bool skipPast (std::string_view marker, size_t from) noexcept
    {
        const auto found = text.find (marker, pos + from);
        if (found == std::string_view::npos)
            return false;
        pos = found + marker.size();
        return true;
    }

    bool skipSpaces() noexcept
    {
        const auto start = pos;
        while (isSpace (peek()))
            ++pos;
        return pos != start;
    }

    bool name() noexcept
    {
        const auto start = pos;
        while (isNameChar (peek()))
            ++pos;
        return pos != start;
    }

    // One of the five predefined entities, or a character reference to a Unicode scalar value
    // other than 0. The parser expands any other name, and may parse the expansion as markup.
    bool reference() noexcept
    {
        ++pos;
        for (std::string_view entity : { "amp;", "lt;", "gt;", "quot;", "apos;" })
            if (startsWith (entity))
            {
                pos += entity.size();
                return true;
            }

        if (peek() != '#')
            return false;
        ++pos;
        const bool hex = peek() == 'x';
        if (hex)
            ++pos;
        const int maxDigits = hex ? 6 : 7;

        uint32_t code = 0;
        int digits = 0;
        for (;; ++pos, ++digits)
        {
            const char c = peek();
            int digit = -1;
            if (c >= '0' && c <= '9')
                digit = c - '0';
            else if (hex && c >= 'a' && c <= 'f')
                digit = c - 'a' + 10;
            else if (hex && c >= 'A' && c <= 'F')
                digit = c - 'A' + 10;
            if (digit < 0)
                break;
            if (digits == maxDigits)
                return false;
            code = code * (hex ? 16u : 10u) + static_cast<uint32_t> (digit);
        }
        if (digits == 0 || peek() != ';')
            return false;
        ++pos;
        return code != 0 && isScalarValue (code);
    }

    // name="value" or name='value'; a value holds no '<' and only the references above.
    bool quotedValue() noexcept
    {
        const char quote = peek();
        if (quote != '"' && quote != '\'')
            return false;
        ++pos;
        while (peek() != quote)
        {
            if (peek() == '\0' || peek() == '<')
                return false;
            if (peek() != '&')
                ++pos;
            else if (! reference())
                return false;
        }
        ++pos;
        return true;
    }

    // <name attributes> or <name attributes/>, attributes each after white space.
    bool openingTag (bool& selfClosing) noexcept
    {
        ++pos;
        if (! name())
            return false;
        for (;;)
        {
            const bool spaced = skipSpaces();
            if (startsWith ("/>"))
            {
                pos += 2;
                selfClosing = true;
                return true;
            }
            if (peek() == '>')
            {
                ++pos;
                return true;
            }
            if (! spaced || ! name())
                return false;
            skipSpaces();
            if (peek() != '=')
                return false;
            ++pos;
            skipSpaces();
            if (! quotedValue())
                return false;
        }
    }

    // </name>
    bool closingTag() noexcept
    {
        pos += 2;
        if (! name())
            return false;
        skipSpaces();
        if (peek() != '>')
            return false;
        ++pos;
        return true;
    }
};
} // namespace

std::optional<std::string_view> stateBlockText (const void* data, int sizeInBytes) noexcept
{
    // The block: a header of the magic and a positive text length, at most the size limit.
    if (data == nullptr || sizeInBytes <= headerBytes || sizeInBytes > maxStateBlockBytes)
        return {};
    const auto* bytes = static_cast<const unsigned char*> (data);
    if (std::memcmp (bytes, blockMagic, sizeof (blockMagic)) != 0)
        return {};
    const uint32_t lengthWord = static_cast<uint32_t> (bytes[4]) | static_cast<uint32_t> (bytes[5]) << 8
                                | static_cast<uint32_t> (bytes[6]) << 16 | static_cast<uint32_t> (bytes[7]) << 24;
    int32_t length = 0;
    std::memcpy (&length, &lengthWord, sizeof (length));
    if (length <= 0)
        return {};

    // The text: as much of it as the block holds, up to the first zero byte.
    std::string_view text (reinterpret_cast<const char*> (bytes + headerBytes),
                           static_cast<size_t> (std::min (length, sizeInBytes - headerBytes)));
    text = text.substr (0, text.find ('\0'));

    // Strictly valid UTF-8.
    if (! isStrictUtf8 (text))
        return {};

    // Only the markup the writer uses, nested no deeper than the root and its children.
    if (! MarkupScanner (text).keepsToTheFormat())
        return {};

    return text;
}
