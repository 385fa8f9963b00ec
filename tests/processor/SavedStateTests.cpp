/*
 * Checks how a processor writes its state to a block and what it makes of a block handed to it.
 * Small builders put together the XML text, the shared helpers wrap it in a binary header, and
 * tables of cases restore one block at a time into a fresh processor. Parameters, flags and
 * program index are then compared with what is expected. A refused block has to leave everything
 * as it was. An accepted one also has missing children filled in and, for schema 1, the old delay
 * settings migrated.
 */
#include "helpers/ProcessorTestSupport.h"
#include "processor/MireluneProcessor.h"
#include "processor/StateBlockRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <utility>
#include <vector>

namespace
{
using Result = MireluneProcessor::StateResult;

// Gives one line of text, as the writer does: declaration, a space, then the root. Nothing is
// escaped, so callers can pass broken markup on purpose.
juce::String stateXml (const juce::String& rootAttributes, const juce::String& children = {},
                       const juce::String& tag = "MIRELUNE_STATE")
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?> <" + tag + " " + rootAttributes + ">" + children + "</" + tag
           + ">";
}

juce::String param (const juce::String& id, const juce::String& value)
{
    return "<PARAM id=\"" + id + "\" value=\"" + value + "\"/>";
}

// Moves the processor away from every default so that an unwanted change would show.
void disturb (MireluneProcessor& processor)
{
    setPlain (processor, "mix", 77.0f);
    setPlain (processor, "drive", 61.0f);
    setPlain (processor, "filterHP", 400.0f);
    setPlain (processor, "level3", 150.0f);
    setPlain (processor, "delay1Ms", 900.0f);
    // The flags come after the parameters because a change to delay1Ms switches delay1Modern on,
    // as the last test shows; written earlier, the false would be lost.
    processor.currentProgram = 5;
    processor.delay1Modern = false;
    processor.delay2Modern = true;
    processor.filterModern = false;
}

using Values = std::vector<std::pair<const char*, float>>;

// Compares plain values, not normalised ones, and only for the ids listed. EXPECT lets the
// remaining ids be reported after a mismatch.
void expectValues (const MireluneProcessor& processor, const Values& expected, const std::string& what)
{
    for (const auto& [id, value] : expected)
        EXPECT_FLOAT_EQ (plainValue (processor, id), value) << what << ": " << id;
}
} // namespace

TEST (SavedState, FreshBlockLayout)
{
    MireluneProcessor processor;
    // Whatever the destination held before is replaced.
    juce::MemoryBlock block (3);
    block.fillWith (0xAA);
    processor.getStateInformation (block);

    const auto* bytes = static_cast<const uint8_t*> (block.getData());
    const auto size = block.getSize();
    // Guards the reads below: a block has eight header bytes, the text and one zero byte, so
    // anything with text is longer than 9.
    ASSERT_GT (size, 9u);
    EXPECT_EQ (std::string (reinterpret_cast<const char*> (bytes), 4), "VC2!");
    // The length is stored lowest byte first: 2C 01 00 00 reads as 44 + 1 * 256 = 300, and such a
    // block is 309 bytes long. Each byte is widened before the shift, since a byte of 0x80 or more
    // shifted by 24 would not fit a signed int.
    const uint32_t length = static_cast<uint32_t> (bytes[4]) | static_cast<uint32_t> (bytes[5]) << 8
                            | static_cast<uint32_t> (bytes[6]) << 16 | static_cast<uint32_t> (bytes[7]) << 24;
    EXPECT_EQ (length, size - 9);
    EXPECT_EQ (bytes[size - 1], 0);

    const auto text = blockText (block);
    // Counts bytes, not characters, because the header's length is in bytes.
    EXPECT_EQ (static_cast<size_t> (text.getNumBytesAsUTF8()), size - 9);
    EXPECT_FALSE (text.containsAnyOf ("\r\n"));
    // The closing bracket is part of the comparison, so a fresh root has these five attributes in
    // this order and no others.
    EXPECT_TRUE (text.startsWith ("<?xml version=\"1.0\" encoding=\"UTF-8\"?> <MIRELUNE_STATE schema=\"2\" "
                                  "filterModern=\"1\" delay1Modern=\"1\" delay2Modern=\"1\" program=\"0\">"))
        << text.substring (0, 200);

    const auto xml = juce::parseXML (text);
    ASSERT_NE (xml, nullptr);
    EXPECT_EQ (xml->getNumAttributes(), 5);
    // One child for each parameter; the round trip test asserts the same count of 87.
    EXPECT_EQ (xml->getNumChildElements(), 87);
    for (auto* child : xml->getChildIterator())
    {
        EXPECT_TRUE (child->hasTagName ("PARAM"));
        EXPECT_NE (processor.parameters.getParameter (child->getStringAttribute ("id")), nullptr);
    }
}

// Restores a root with an unusual attribute order, changes the program and two flags, then writes.
// Attributes that were in the restored text keep their places, and the two it lacked are added at
// the end.
TEST (SavedState, WriterStampsFlagsAndProgramAndKeepsForeignRootProperties)
{
    MireluneProcessor processor;
    ASSERT_EQ (restoreText (processor, stateXml ("program=\"4\" note=\"kept\" schema=\"2\" delay2Modern=\"0\"",
                                                 param ("filterHP", "100"))),
               Result::accepted);
    // Has to win over the 4 from the restored text. delay2Modern is left alone, so its 0 in the
    // result comes from the restore.
    processor.currentProgram = 9;
    processor.delay1Modern = false;
    processor.filterModern = true;

    const auto xml = juce::parseXML (blockText (writeState (processor)));
    ASSERT_NE (xml, nullptr);
    const char* expectedNames[] = { "program", "note", "schema", "delay2Modern", "filterModern", "delay1Modern" };
    const char* expectedValues[] = { "9", "kept", "2", "0", "1", "0" };
    ASSERT_EQ (xml->getNumAttributes(), 6);
    for (int i = 0; i < 6; ++i)
    {
        EXPECT_EQ (xml->getAttributeName (i), expectedNames[i]);
        EXPECT_EQ (xml->getAttributeValue (i), expectedValues[i]);
    }
}

// A block the reader has to refuse, with the label printed when it does not.
struct RejectedBlock
{
    juce::String what;
    juce::MemoryBlock block;
};

// A state around the writer's own declaration and root, with anything in between.
juce::MemoryBlock stateBlock (const juce::String& rootAttributes, const juce::String& children)
{
    return makeStateBlock (stateXml (rootAttributes, children));
}

// Blocks found by fuzzing the reader, one file each, kept beside the tests.
void addCaseFiles (std::vector<RejectedBlock>& cases)
{
    const juce::File folder (MIRELUNE_STATE_CASES_DIR);
    auto files = folder.findChildFiles (juce::File::findFiles, false, "*.state");
    // The order in which a folder is listed depends on the file system; sorting keeps the cases in
    // the same order on every machine.
    files.sort();
    // A wrong or empty folder would otherwise add no cases and pass unnoticed. A failure here ends
    // this helper, not the test that called it.
    ASSERT_GE (files.size(), 13);
    for (const auto& file : files)
    {
        juce::MemoryBlock block;
        ASSERT_TRUE (file.loadFileAsData (block)) << file.getFullPathName();
        cases.push_back ({ file.getFileNameWithoutExtension(), block });
    }
}

// The writer's block for a fresh processor.
juce::MemoryBlock defaultState()
{
    MireluneProcessor processor;
    return writeState (processor);
}

// Each case is restored into a fresh, disturbed processor, and both the snapshot and the written
// state must be the same before and after. A reader that applied the valid part of a bad block
// before noticing the fault would fail here.
TEST (SavedState, RejectedBlocksChangeNothing)
{
    // A valid child for cases whose fault lies elsewhere. Its 10 differs from the 77 that disturb
    // sets, so applying it by mistake would show.
    const auto good = param ("mix", "10");
    std::vector<RejectedBlock> cases;
    cases.push_back ({ "empty", {} });
    // The header announces 5 bytes of text and the block ends right there.
    cases.push_back ({ "header only", juce::MemoryBlock ("VC2!\x05\0\0\0", 8) });
    {
        auto block = makeStateBlock (stateXml ("schema=\"2\"", good));
        // Index 3 is the last character of the "VC2!" mark; the rest of the block stays valid.
        static_cast<char*> (block.getData())[3] = '?';
        cases.push_back ({ "wrong magic", block });
    }
    // The second argument replaces the length written in the header, while the text itself stays
    // whole.
    cases.push_back ({ "length 0", makeStateBlock (stateXml ("schema=\"2\"", good), 0) });
    // Read as a signed 32-bit number, this length and the next are negative. The largest positive
    // one, 0x7FFFFFFF, is accepted in the test further down.
    cases.push_back ({ "length top bit", makeStateBlock (stateXml ("schema=\"2\"", good), 0x80000000LL) });
    cases.push_back ({ "length all ones", makeStateBlock (stateXml ("schema=\"2\"", good), 0xFFFFFFFFLL) });
    cases.push_back ({ "not xml", makeStateBlock ("schema=2 mix=10") });
    // The declaration takes 38 characters and the space one more, so 40 bytes end just after the
    // opening bracket of the root.
    cases.push_back ({ "length cuts the text", makeStateBlock (stateXml ("schema=\"2\"", good), 40) });
    cases.push_back ({ "other tag", makeStateBlock (stateXml ("schema=\"2\"", good, "OTHER_STATE")) });
    cases.push_back ({ "schema 0", makeStateBlock (stateXml ("schema=\"0\"", good)) });
    cases.push_back ({ "schema 3", makeStateBlock (stateXml ("schema=\"3\"", good)) });
    // A missing schema is not taken for an old one: only 1 and 2 are accepted.
    cases.push_back ({ "schema absent", makeStateBlock (stateXml ("program=\"1\"", good)) });
    // One unknown id refuses the whole block, including the valid "mix" in front of it.
    cases.push_back ({ "unknown id", makeStateBlock (stateXml ("schema=\"2\"", good + param ("nonsense", "1"))) });
    // Ids are matched with their case, unlike the root tag, which is accepted in lower case.
    cases.push_back ({ "id case differs", makeStateBlock (stateXml ("schema=\"2\"", param ("Mix", "10"))) });
    cases.push_back ({ "child without id", makeStateBlock (stateXml ("schema=\"2\"", good + "<PARAM value=\"1\"/>")) });
    // NaN compares false with both ends of a range, so looking for values below or above the range
    // does not find it.
    cases.push_back ({ "nan", makeStateBlock (stateXml ("schema=\"2\"", good + param ("drive", "nan"))) });
    cases.push_back ({ "inf", makeStateBlock (stateXml ("schema=\"2\"", param ("drive", "inf") + good)) });
    cases.push_back ({ "-inf", makeStateBlock (stateXml ("schema=\"2\"", param ("shape", "-inf"))) });
    // The largest float is about 3.4e38, so 1e39 is finite as a double but not as a float.
    cases.push_back ({ "beyond float", makeStateBlock (stateXml ("schema=\"1\"", param ("lpf", "1e39"))) });
    // Values outside the range refuse the block instead of being clamped or snapped to the nearest
    // legal one.
    cases.push_back ({ "mix 100.5", makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "100.5"))) });
    cases.push_back ({ "mix -0.5", makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "-0.5"))) });
    cases.push_back ({ "decay below", makeStateBlock (stateXml ("schema=\"2\"", param ("decay", "0.299"))) });
    cases.push_back ({ "edge 256", makeStateBlock (stateXml ("schema=\"2\"", param ("edge2", "256"))) });
    // A missing value is tested as 0, which lies outside the range of "slap". The same child for
    // "mix" is accepted, because 0 is allowed there.
    cases.push_back ({ "slap without value", makeStateBlock (stateXml ("schema=\"2\"", "<PARAM id=\"slap\"/>")) });
    // The last of two equal ids wins, so here the value that would count is the 101.
    cases.push_back (
        { "second of two", makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "20") + param ("mix", "101"))) });

    // Text that the writer never produces, refused before it is parsed.
    {
        auto block = defaultState();
        // The added bytes are zero and the header still describes the default text, so the size,
        // one byte over the limit, is the only fault.
        block.setSize (static_cast<size_t> (maxStateBlockBytes) + 1, true);
        cases.push_back ({ "block over 1 MiB", block });
    }
    // Raw bytes, for text that is not valid UTF-8.
    const auto withNote = [] (const std::string& note)
    {
        // The declaration is left out, which the reader accepts, so a refusal comes from the bytes
        // of the note.
        return makeStateBlockFromBytes ("<MIRELUNE_STATE schema=\"2\" note=\"" + note
                                        + "\"><PARAM id=\"mix\" value=\"10\"/></MIRELUNE_STATE>");
    };
    // These three bytes decode to U+D800, a surrogate, which UTF-8 may not encode.
    cases.push_back ({ "utf-8 surrogate", withNote ("\xed\xa0\x80") });
    // Decodes to U+110000, one past the last code point; the accepted cases include U+10FFFF
    // itself.
    cases.push_back ({ "utf-8 above U+10FFFF", withNote ("\xf4\x90\x80\x80") });
    // This and the next case both decode to 0x2F, a slash, which has to be written as a single
    // byte.
    cases.push_back ({ "utf-8 overlong of three bytes", withNote ("\xe0\x80\xaf") });
    cases.push_back ({ "utf-8 overlong of two bytes", withNote ("\xc0\xaf") });
    cases.push_back ({ "utf-8 continuation alone", withNote ("\x80") });
    // 0xC3 calls for a continuation byte from 0x80 to 0xBF, and the bracket is 0x28.
    cases.push_back ({ "utf-8 lead byte then ASCII", withNote ("\xc3(") });
    cases.push_back (
        { "doctype without entities", makeStateBlock ("<?xml version=\"1.0\"?><!DOCTYPE x><MIRELUNE_STATE schema=\"2\">"
                                                      + good + "</MIRELUNE_STATE>") });
    cases.push_back ({ "processing instruction in the root", stateBlock ("schema=\"2\"", "<?x y?>" + good) });
    // XML allows a declaration only at the very start, so a single space in front of it is enough
    // for a refusal.
    cases.push_back ({ "declaration not first", makeStateBlock (" " + stateXml ("schema=\"2\"", good)) });
    // Parameter children have to be empty. This case and the next two put an element, text and
    // CDATA inside one; CDATA directly under the root is accepted.
    cases.push_back (
        { "element inside a child", stateBlock ("schema=\"2\"", "<PARAM id=\"mix\" value=\"10\"><b/></PARAM>") });
    cases.push_back (
        { "text inside a child", stateBlock ("schema=\"2\"", "<PARAM id=\"mix\" value=\"10\">t</PARAM>") });
    cases.push_back ({ "CDATA inside a child",
                       stateBlock ("schema=\"2\"", "<PARAM id=\"mix\" value=\"10\"><![CDATA[t]]></PARAM>") });
    cases.push_back ({ "entity other than the five", stateBlock ("schema=\"2\" note=\"&x;\"", good) });
    // The ampersand and its semicolon enclose whole tags, so a reader that took everything up to
    // the semicolon for a name would run across markup.
    cases.push_back ({ "entity spelling markup", stateBlock ("schema=\"2\"", "<PARAM id=\"mix\">&<a><b>;</PARAM>") });
    cases.push_back ({ "character reference to 0", stateBlock ("schema=\"2\" note=\"&#0;\"", good) });
    cases.push_back ({ "character reference to a surrogate", stateBlock ("schema=\"2\" note=\"&#xD800;\"", good) });
    // 1114112 is 0x110000, one more than the highest code point, which the accepted cases refer to
    // as 1114111.
    cases.push_back ({ "character reference above U+10FFFF", stateBlock ("schema=\"2\" note=\"&#1114112;\"", good) });
    // The text stops before any digit or semicolon, so a scan for the end of the reference has to
    // stop with the text.
    cases.push_back ({ "hex reference cut by the end", makeStateBlock ("<MIRELUNE_STATE schema=\"2\">&#x") });
    cases.push_back ({ "'<' in a value", stateBlock ("schema=\"2\" note=\"<a>\"", good) });
    // Only the final bracket of the closing tag is missing; the header's length matches the
    // shortened text.
    cases.push_back (
        { "closing tag cut by the length", makeStateBlock (stateXml ("schema=\"2\"", good).dropLastCharacters (1)) });
    cases.push_back ({ "duplicate program", stateBlock ("schema=\"2\" program=\"1\" program=\"2\"", good) });
    // JUCE stores an attribute prefixed "base64:" as binary data under the name after the prefix.
    // To XML these are two different names, but both would end up as "value".
    cases.push_back ({ "value given twice, once in base64",
                       stateBlock ("schema=\"2\"", "<PARAM id=\"mix\" value=\"10\" base64:value=\""
                                                       + juce::MemoryBlock ("x", 1).toBase64Encoding() + "\"/>") });
    {
        juce::String many;
        for (int i = 0; i < 64; ++i)
            many << " note" << i << "=\"1\"";
        // The schema and 64 notes make 65 attributes, one more than the accepted root with 63
        // notes. The child below has an id and a value besides its 64 notes.
        cases.push_back ({ "65 attributes on the root", stateBlock ("schema=\"2\"" + many, good) });
        cases.push_back (
            { "65 attributes on a child", stateBlock ("schema=\"2\"", "<PARAM id=\"mix\" value=\"1\"" + many + "/>") });
    }
    addCaseFiles (cases);

    for (const auto& c : cases)
    {
        // A new processor for each case, so that a change let through by one case cannot hide or
        // cause a failure in the next.
        MireluneProcessor processor;
        disturb (processor);
        const auto before = takeSnapshot (processor);
        // The written block also covers the program index and the root's attributes, so it is
        // compared as well as the snapshot.
        const auto stateBefore = writeState (processor);

        // Refused within milliseconds, never by running on (a case once looped forever); the bound
        // leaves room for a machine loaded by a parallel test run.
        const auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (restore (processor, c.block), Result::ignored) << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 1000.0) << c.what;
        EXPECT_TRUE (takeSnapshot (processor) == before) << c.what;
        EXPECT_TRUE (writeState (processor) == stateBefore) << c.what;
    }

    MireluneProcessor processor;
    // A null pointer has to be refused even when the size beside it claims 100 bytes.
    EXPECT_EQ (processor.restoreState (nullptr, 100), Result::ignored);
}

// The expected list names only the ids worth checking; the other parameters are not compared.
struct AcceptedBlock
{
    juce::String what;
    juce::MemoryBlock block;
    Values expected;
};

TEST (SavedState, AcceptedEdgeBlocks)
{
    const auto text = stateXml ("schema=\"2\"", param ("mix", "100") + param ("drive", "0"));
    auto withTrailer = makeStateBlock (text);
    // Six characters and two bytes that are invalid in UTF-8, placed behind the length given in
    // the header. They must be neither parsed nor checked as text.
    withTrailer.append ("<junk>\xff\xfe", 8);
    const auto exactText = text.toStdString();

    std::vector<AcceptedBlock> cases;
    cases.push_back ({ "mix 100", makeStateBlock (text), { { "mix", 100.0f }, { "drive", 0.0f } } });
    // A length larger than the block is cut to the bytes that are there, not refused.
    cases.push_back ({ "length beyond data", makeStateBlock (text, 0x7FFFFFFFLL), { { "mix", 100.0f } } });
    // Announces five bytes more than the text has, while only the closing zero byte follows it.
    cases.push_back ({ "length one beyond",
                       makeStateBlock (text, static_cast<int64_t> (exactText.size()) + 5),
                       { { "mix", 100.0f } } });
    cases.push_back ({ "bytes after the text", withTrailer, { { "mix", 100.0f } } });
    // Copies the header and the text without the final zero, so the reader has to find the end
    // from the sizes and not from a terminator.
    cases.push_back ({ "no zero byte",
                       juce::MemoryBlock (makeStateBlock (text).getData(), 8 + exactText.size()),
                       { { "mix", 100.0f } } });
    cases.push_back ({ "lower-case tag",
                       makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "33"), "mirelune_state")),
                       { { "mix", 33.0f } } });
    cases.push_back ({ "no declaration",
                       makeStateBlock ("<MIRELUNE_STATE schema=\"2\">" + param ("mix", "34") + "</MIRELUNE_STATE>"),
                       { { "mix", 34.0f } } });
    // Tested as 0, which "mix" allows; the parameter tree then gives it its default.
    cases.push_back ({ "child without value",
                       makeStateBlock (stateXml ("schema=\"2\"", "<PARAM id=\"mix\"/>")),
                       { { "mix", 50.0f } } });
    // The id decides which parameter is meant; the tag of the child is not checked.
    cases.push_back ({ "other child type",
                       makeStateBlock (stateXml ("schema=\"2\"", "<KNOB id=\"mix\" value=\"30\"/>")),
                       { { "mix", 30.0f } } });
    cases.push_back ({ "duplicate ids: last wins",
                       makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "20") + param ("mix", "30"))),
                       { { "mix", 30.0f } } });
    // Both ends of a range are legal. As a double, 0.3 is slightly less than 0.3f, so comparing
    // the unrounded number with a float limit would refuse this decay.
    cases.push_back ({ "range ends",
                       makeStateBlock (stateXml ("schema=\"2\"", param ("decay", "0.3") + param ("lpf", "18000")
                                                                     + param ("shape", "-100"))),
                       { { "decay", 0.3f }, { "lpf", 18000.0f }, { "shape", -100.0f } } });
    // The value is inside the range but between two steps, so it is rounded to 12 and the block is
    // still accepted.
    cases.push_back ({ "off-grid value snaps",
                       makeStateBlock (stateXml ("schema=\"2\"", param ("mix", "12.4"))),
                       { { "mix", 12.0f } } });

    // What the rules on the text still let through.
    {
        auto block = makeStateBlock (text);
        // The largest size allowed, one byte less than the refused block; the padding after the
        // text is zero.
        block.setSize (static_cast<size_t> (maxStateBlockBytes), true);
        cases.push_back ({ "block of exactly 1 MiB", block, { { "mix", 100.0f } } });
    }
    // U+00E9, U+20AC and U+1F3B5, then U+10FFFF, the last code point there is.
    cases.push_back (
        { "utf-8 of two, three and four bytes",
          makeStateBlockFromBytes ("<MIRELUNE_STATE schema=\"2\" note=\"\xc3\xa9\xe2\x82\xac\xf0\x9f\x8e\xb5\xf4\x8f"
                                   "\xbf\xbf\"><PARAM id=\"mix\" value=\"35\"/></MIRELUNE_STATE>"),
          { { "mix", 35.0f } } });
    // The five predefined entities, then decimal and hexadecimal references, ending with the
    // highest code point, 1114111.
    cases.push_back (
        { "references",
          makeStateBlock (stateXml ("schema=\"2\" note=\"&amp;&lt;&gt;&quot;&apos;&#233;&#x1F3B5;&#1114111;\"",
                                    param ("mix", "36"))),
          { { "mix", 36.0f } } });
    // Covers single quotes, tabs and line breaks inside tags, spaces around the equals sign and
    // before a closing bracket, and text after the root that is only white space.
    cases.push_back (
        { "comments, CDATA and white space",
          makeStateBlock ("<?xml version=\"1.0\"?>\n<!-- a -->\n<MIRELUNE_STATE\tschema = '2' >\n  <!-- b -->"
                          "<![CDATA[c]]>\n  <PARAM id=\"mix\"\r\n value=\"37\" />\n</MIRELUNE_STATE >\n"),
          { { "mix", 37.0f } } });

    {
        juce::String many;
        // With the schema these 63 make 64 attributes, the most that a root may have.
        for (int i = 0; i < 63; ++i)
            many << " note" << i << "=\"1\"";
        cases.push_back ({ "64 attributes on the root",
                           makeStateBlock (stateXml ("schema=\"2\"" + many, param ("mix", "38"))),
                           { { "mix", 38.0f } } });
    }

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        // Sets values that differ from the expected ones, mix to 77 for instance, so a restore
        // that reported success without doing anything would fail.
        disturb (processor);
        EXPECT_EQ (restore (processor, c.block), Result::accepted) << c.what;
        expectValues (processor, c.expected, c.what.toStdString());
        EXPECT_FALSE (processor.restoringState.load()) << c.what;
    }
}

// The largest blocks the reader takes: it and the next save must stay quick however many
// children or attributes they hold.
TEST (SavedState, LargestBlocksLoadAndSaveQuickly)
{
    const std::string head = "<MIRELUNE_STATE schema=\"2\">", tail = "</MIRELUNE_STATE>";
    // What is left for content: the 9 bytes are the mark, the length and the closing zero, and the
    // text here has no declaration.
    const auto room = static_cast<size_t> (maxStateBlockBytes) - 9 - head.size() - tail.size();

    std::string children;
    // Each child is 17 bytes, so about 61,700 of them fit in 1 MiB. They have no value, which is
    // accepted for "mix".
    for (const std::string child = "<PARAM id=\"mix\"/>"; children.size() + child.size() <= room;)
        children += child;
    std::string attributes;
    // The 20 bytes leave room for the longest attribute, which has a five-digit number and takes
    // 14. The names all differ, so the block is refused for the number of attributes and not for a
    // duplicate.
    for (int i = 0; attributes.size() + 20 <= room; ++i)
        attributes += " note" + std::to_string (i) + "=\"1\"";
    std::string references;
    // Each reference takes five bytes and stands for one letter, giving about 209,700 of them. The
    // extra 20 bytes make room for the note attribute around the value.
    while (references.size() + 5 <= room - 20)
        references += "&#65;";

    // The bounds are ten times what a quiet machine takes, so that a parallel test run does not
    // trip them; what they catch is the work growing with the square of the block.
    const struct
    {
        const char* what;
        juce::MemoryBlock block;
        Result expected;
        double restoreMs;
    } cases[] = {
        // About 60 ms: the reader looks each id up once instead of walking the children.
        { "tens of thousands of children", makeStateBlockFromBytes (head + children + tail), Result::accepted, 3000.0 },
        { "tens of thousands of attributes",
          makeStateBlockFromBytes ("<MIRELUNE_STATE schema=\"2\"" + attributes + "/>"), Result::ignored, 3000.0 },
        // About 0.5 s: JUCE grows the value by one character per reference.
        { "a value of character references",
          makeStateBlockFromBytes ("<MIRELUNE_STATE schema=\"2\" note=\"" + references + "\"/>"), Result::accepted,
          6000.0 },
    };

    for (const auto& c : cases)
    {
        // A block over the limit would be refused for its size at once, and the timing below would
        // then say nothing about the content.
        ASSERT_LE (c.block.getSize(), static_cast<size_t> (maxStateBlockBytes)) << c.what;
        MireluneProcessor processor;
        auto start = juce::Time::getMillisecondCounterHiRes();
        EXPECT_EQ (restore (processor, c.block), c.expected) << c.what;
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, c.restoreMs) << c.what;

        // The save is timed as well, since an accepted block leaves its content in the state that
        // is written next.
        start = juce::Time::getMillisecondCounterHiRes();
        writeState (processor);
        EXPECT_LT (juce::Time::getMillisecondCounterHiRes() - start, 3000.0) << c.what;
    }
}

// Most parameters absent from a block keep their current values, but some are filled in. Here
// drive and delay1Ms stay as disturb left them, while level3 goes from 150 back to 100 and
// filterHP from 400 to 20.
TEST (SavedState, MissingChildrenKeepValuesExceptTheFilledIn)
{
    MireluneProcessor processor;
    disturb (processor);
    // These three start away from the values they are filled with, 0, 50 and 16, so that the
    // filling in is visible.
    setPlain (processor, "insert5", 1.0f);
    setPlain (processor, "delay2Tone", 90.0f);
    setPlain (processor, "doubleLeftMs", 40.0f);

    ASSERT_EQ (restoreText (processor, stateXml ("schema=\"2\"", param ("mix", "12"))), Result::accepted);

    expectValues (processor,
                  { { "mix", 12.0f },
                    { "drive", 61.0f },
                    { "delay1Ms", 900.0f }, // kept
                    { "level3", 100.0f },
                    { "insert5", 0.0f },
                    { "delay2Tone", 50.0f },
                    { "filterHP", 20.0f },
                    { "doubleLeftMs", 16.0f } }, // filled in
                  "missing children");
}

// Old settings as children of a schema 1 state, and the modern delay values they have to turn
// into.
struct MigrationCase
{
    const char* what;
    juce::String children;
    Values expected;
};

// The short settings feed the first delay and the long ones the second, while "slap" gives the
// time of both. A source that is not in the block counts with its default, so an empty state still
// sets the modern values.
TEST (SavedState, SchemaOneMigratesTheLegacyDelays)
{
    // Tone 0 becomes flavour 0 with the legacy switch on; tones 1 to 3 become flavours 0 to 2 with
    // it off. The short tone 3 also sets the spatial mode to 1. A short note n becomes division n
    // + 1, so 2 gives 3, and note 0 means free time, mode 0. A long note n becomes n + 3, so 0
    // gives 3 and 2 gives 5, and note 0 still gives mode 1.
    const MigrationCase cases[] = {
        { "short family",
          param ("shortTone", "3") + param ("shortNote", "2") + param ("shortModifier", "1") + param ("slap", "120")
              + param ("shortFeedback", "30"),
          { { "delay1Flavor", 2 },
            { "delay1Legacy", 0 },
            { "delay1Mode", 1 },
            { "delay1Ms", 120 },
            { "delay1Division", 3 },
            { "delay1Feel", 1 },
            { "delay1Spatial", 1 },
            { "delay1Feedback", 30 },
            { "delay1Feed", 100 } } },
        { "long family",
          param ("longTone", "0") + param ("longNote", "0") + param ("feed", "60") + param ("longModifier", "2")
              + param ("longFeedback", "70") + param ("slap", "200"),
          { { "delay2Legacy", 1 },
            { "delay2Flavor", 0 },
            { "delay2Mode", 1 },
            { "delay2Division", 3 },
            { "delay2Spatial", 0 },
            { "delay2Feed", 60 },
            { "delay2Feel", 2 },
            { "delay2Feedback", 70 },
            { "delay2Ms", 200 } } },
        { "sources at their defaults",
          {},
          { { "delay1Flavor", 0 },
            { "delay1Legacy", 1 },
            { "delay1Mode", 0 },
            { "delay1Ms", 95 },
            { "delay1Division", 1 },
            { "delay1Feel", 0 },
            { "delay1Spatial", 0 },
            { "delay1Feedback", 8 },
            { "delay1Feed", 100 },
            { "delay2Flavor", 0 },
            { "delay2Legacy", 1 },
            { "delay2Mode", 1 },
            { "delay2Ms", 95 },
            { "delay2Division", 4 },
            { "delay2Feedback", 25 },
            { "delay2Feed", 100 } } },
        { "slap timing is free time, tone 1 and 2",
          param ("shortTone", "1") + param ("shortNote", "0") + param ("longTone", "2") + param ("longNote", "2"),
          { { "delay1Flavor", 0 },
            { "delay1Legacy", 0 },
            { "delay1Mode", 0 },
            { "delay1Division", 1 },
            { "delay1Spatial", 0 },
            { "delay2Flavor", 1 },
            { "delay2Legacy", 0 },
            { "delay2Division", 5 },
            { "delay2Spatial", 0 } } },
        { "migration overwrites stored modern values",
          param ("delay1Ms", "3000") + param ("delay2Feed", "5") + param ("slap", "50"),
          { { "delay1Ms", 50 }, { "delay2Ms", 50 }, { "delay2Feed", 100 } } },
    };

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        ASSERT_EQ (restoreText (processor, stateXml ("schema=\"1\" delay1Modern=\"1\" delay2Modern=\"1\"", c.children)),
                   Result::accepted)
            << c.what;
        expectValues (processor, c.expected, c.what);
        // The root says 1 for both flags, but a schema 1 state is a legacy one and switches both
        // delays to the legacy form.
        EXPECT_FALSE (processor.delay1Modern.load()) << c.what;
        EXPECT_FALSE (processor.delay2Modern.load()) << c.what;

        // The restored tree is stamped with the current schema.
        const auto xml = juce::parseXML (blockText (writeState (processor)));
        // Still marked as schema 1, the block would be migrated again on the next load and lose
        // any later change to the modern delays.
        EXPECT_EQ (xml->getStringAttribute ("schema"), "2") << c.what;
    }
}

// Under schema 1 the short tone 3 would give flavour 2 and "slap" would replace the 3000 ms. Under
// schema 2 neither happens: the stored time stays and the flavour keeps its 0.
TEST (SavedState, SchemaTwoKeepsStoredDelaysAndFlags)
{
    MireluneProcessor processor;
    ASSERT_EQ (restoreText (processor, stateXml ("schema=\"2\" delay1Modern=\"0\"",
                                                 param ("shortTone", "3") + param ("delay1Ms", "3000"))),
               Result::accepted);
    EXPECT_FLOAT_EQ (plainValue (processor, "delay1Ms"), 3000.0f);
    EXPECT_FLOAT_EQ (plainValue (processor, "delay1Flavor"), 0.0f);
    EXPECT_FALSE (processor.delay1Modern.load());
    EXPECT_TRUE (processor.delay2Modern.load()); // absent reads true
}

struct FilterFlagCase
{
    const char* what;
    juce::String rootAttributes;
    juce::String children;
    // The value the flag must have after the restore.
    bool filterModern;
};

// The filter is modern only if the state has a "filterHP" child and the attribute is not 0; a
// missing attribute counts as 1. Unlike the delay flags, this one does not depend on the schema.
TEST (SavedState, FilterFlagNeedsAModernFilterChild)
{
    const FilterFlagCase cases[] = {
        { "no filterHP, flag 1", "schema=\"2\" filterModern=\"1\"", param ("filterLP", "900"), false },
        { "no filterHP, flag absent", "schema=\"2\"", {}, false },
        { "filterHP, flag 1", "schema=\"2\" filterModern=\"1\"", param ("filterHP", "300"), true },
        { "filterHP, flag absent", "schema=\"2\"", param ("filterHP", "300"), true },
        { "filterHP, flag 0", "schema=\"2\" filterModern=\"0\"", param ("filterHP", "300"), false },
        { "schema 1 with filterHP", "schema=\"1\"", param ("filterHP", "300"), true },
    };

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        // Starts from the opposite value, so a restore that left the flag alone would fail.
        processor.filterModern = ! c.filterModern;
        ASSERT_EQ (restoreText (processor, stateXml (c.rootAttributes, c.children)), Result::accepted) << c.what;
        EXPECT_EQ (processor.filterModern.load(), c.filterModern) << c.what;
    }

    // Without the "filterHP" child the six modern filter parameters are filled with their defaults,
    // even a stored one.
    MireluneProcessor processor;
    const Values stored = { { "filterHP", 300 },   { "filterLP", 900 },    { "filterHPRes", 30 },
                            { "filterLPRes", 20 }, { "filterHPSlope", 2 }, { "filterLPSlope", 0 } };
    for (const auto& [id, value] : stored)
        setPlain (processor, id, value);
    // Of the six only filterLPRes is in the text, so it takes its 40. The other five lose the
    // values set above; filterLP, for example, goes from 900 to 20000.
    ASSERT_EQ (restoreText (processor, stateXml ("schema=\"2\" filterModern=\"1\"", param ("filterLPRes", "40"))),
               Result::accepted);
    expectValues (processor,
                  { { "filterHP", 20 },
                    { "filterLP", 20000 },
                    { "filterHPRes", 0 },
                    { "filterLPRes", 40 },
                    { "filterHPSlope", 1 },
                    { "filterLPSlope", 1 } },
                  "filter defaults");
}

struct DoublerCase
{
    juce::String children;
    float left, right;
};

// A missing time is filled in from doubleMode: 16 and 21 for mode 0 or no mode, 23 and 28 for
// modes 1 and 2. Each side is decided alone, so mode 2 with a left time of 40 gives 40 and 28.
TEST (SavedState, DoublerTimesFollowTheCharacterWhenMissing)
{
    const DoublerCase cases[] = {
        { {}, 16, 21 },
        { param ("doubleMode", "0"), 16, 21 },
        { param ("doubleMode", "1"), 23, 28 },
        { param ("doubleMode", "2"), 23, 28 },
        { param ("doubleMode", "2") + param ("doubleLeftMs", "40"), 40, 28 },
        { param ("doubleMode", "0") + param ("doubleRightMs", "12"), 16, 12 },
    };

    for (const auto& c : cases)
    {
        MireluneProcessor processor;
        // Neither 33 nor 34 is an expected result, so a time left over from before the restore
        // would be noticed.
        setPlain (processor, "doubleLeftMs", 33.0f);
        setPlain (processor, "doubleRightMs", 34.0f);
        ASSERT_EQ (restoreText (processor, stateXml ("schema=\"2\"", c.children)), Result::accepted);
        EXPECT_FLOAT_EQ (plainValue (processor, "doubleLeftMs"), c.left) << c.children;
        EXPECT_FLOAT_EQ (plainValue (processor, "doubleRightMs"), c.right) << c.children;
    }
}

TEST (SavedState, ProgramIndexIsClampedAndNotApplied)
{
    // Indices run from 0 to 22. A root without a program gives 0 and does not keep the 3 set
    // before the restore.
    const std::pair<const char*, int> cases[] = {
        { "program=\"40\"", 22 }, { "program=\"-3\"", 0 }, { "program=\"7\"", 7 }, { "", 0 }
    };
    for (const auto& [attribute, expected] : cases)
    {
        MireluneProcessor processor;
        processor.currentProgram = 3;
        ASSERT_EQ (restoreText (processor, stateXml ("schema=\"2\" " + juce::String (attribute), param ("mix", "20"))),
                   Result::accepted);
        EXPECT_EQ (processor.getCurrentProgram(), expected) << attribute;
        // The parameters come from the state and not from the program the index points to: mix is
        // the child's 20 and on4 stays at 0.
        EXPECT_FLOAT_EQ (plainValue (processor, "mix"), 20.0f) << attribute;
        EXPECT_FLOAT_EQ (plainValue (processor, "on4"), 0.0f) << attribute;
    }
}

TEST (SavedState, RoundTripRestoresEverything)
{
    // Over the three rounds each flag is stored both as true and as false.
    const bool flagSets[][3] = { { false, true, false }, { true, false, true }, { false, false, false } };
    int round = 0;
    for (const auto& flags : flagSets)
    {
        MireluneProcessor source;
        const int count = source.getParameters().size();
        ASSERT_EQ (count, 87);
        for (int i = 0; i < count; ++i)
        {
            // A legal non-default value for every parameter, different in each round.
            auto& parameter = parameterAt (source, i);
            // The remainder keeps the value below 1 and the index spreads it: with a default of
            // 0.5, parameter 2 gets 0.5 + 0.37 + 0.22 = 1.09, so 0.09, in round 0 and 0.20 in
            // round 1.
            const float normalised =
                std::fmod (parameter.getDefaultValue() + 0.37f + 0.11f * static_cast<float> (i + round), 1.0f);
            parameter.setValueNotifyingHost (normalised);
        }
        // Programs 11 to 13 lie inside the legal range, so clamping cannot alter them. The flags
        // follow the parameter loop because parameter changes can switch them.
        source.currentProgram = 11 + round;
        source.delay1Modern = flags[0];
        source.delay2Modern = flags[1];
        source.filterModern = flags[2];

        MireluneProcessor destination;
        ASSERT_EQ (restore (destination, writeState (source)), Result::accepted);
        EXPECT_TRUE (takeSnapshot (destination) == takeSnapshot (source)) << "round " << round;
        // Compares exactly, without the tolerance used elsewhere: the text must hold enough digits
        // to give back the same float.
        for (int i = 0; i < count; ++i)
            EXPECT_EQ (plainValue (destination, parameterIdAt (destination, i)),
                       plainValue (source, parameterIdAt (source, i)))
                << parameterIdAt (source, i);

        // Writing the restored state again gives the same block.
        EXPECT_TRUE (writeState (destination) == writeState (source)) << "round " << round;
        ++round;
    }
}

// The host's entry point returns nothing, so success is judged by a parameter and the program
// index.
TEST (SavedState, SetStateInformationRestoresLikeRestoreState)
{
    MireluneProcessor source;
    setPlain (source, "spread", 12.0f);
    source.currentProgram = 4;
    const auto block = writeState (source);

    MireluneProcessor destination;
    destination.setStateInformation (block.getData(), static_cast<int> (block.getSize()));
    EXPECT_FLOAT_EQ (plainValue (destination, "spread"), 12.0f);
    EXPECT_EQ (destination.getCurrentProgram(), 4);
}

TEST (SavedState, RestoreDoesNotLetTheListenerSetFlags)
{
    // A restore that changes delay parameters leaves the stored flags, not the listener's.
    MireluneProcessor processor;
    // All three flags are stored as 0, and each has a child that changes a parameter of its own
    // module.
    ASSERT_EQ (
        restoreText (processor,
                     stateXml ("schema=\"2\" delay1Modern=\"0\" delay2Modern=\"0\" filterModern=\"0\"",
                               param ("delay1Ms", "700") + param ("delay2Tone", "10") + param ("filterHP", "500"))),
        Result::accepted);
    EXPECT_FALSE (processor.delay1Modern.load());
    EXPECT_FALSE (processor.delay2Modern.load());
    EXPECT_FALSE (processor.filterModern.load());

    // Afterwards the listener works again.
    setPlain (processor, "delay1Ms", 800.0f);
    // Outside a restore, changing a parameter of the first delay switches it to its modern form.
    // If the restore had left the listener silenced, the flag would still be false.
    EXPECT_TRUE (processor.delay1Modern.load());
}
