/*
 * Turns the text at the reader's cursor into typed field values, or steps over values that no
 * field asked for. ScanVrmlFields matches a field name to a descriptor and hands its type and
 * untyped target to ReadVrmlFieldValue, which looks for an IS link first, reads nodes itself and
 * leaves the other types to ReadPlainValue. Lists go through ReadList, which holds the stopping
 * rules. The cursor is the shared state: ReadList and ReadVrmlStatement compare it before and
 * after a call to learn whether anything was consumed. Node values lead back into the reader, so
 * nesting in the text becomes recursion here.
 */
#include "import3d/VrmlField.h"

#include "import3d/VrmlProto.h"
#include "import3d/VrmlReader.h"

#include <array>

namespace {

// A word's code is its position here plus one: "OVERALL" is 1, "REPEAT" 12 and "CLAMP" 13, while 0
// stays free for unknown words. Reordering or inserting words changes the codes that keyword
// fields store.
constexpr std::array<const char*, 13> KEYWORDS = {
    "OVERALL",  "PER_PART",           "PER_PART_INDEXED", "PER_FACE", "PER_FACE_INDEXED", "PER_VERTEX", "PER_VERTEX_INDEXED",
    "TOP",      "BOTTOM",             "SIDES",            "ALL",      "REPEAT",           "CLAMP",
};

bool IsNumberStart(uint8_t c)
{
    return (c >= '0' && c <= '9') || c == '-' || c == '+' || c == '.';
}

// Stops on the line break without consuming it. SkipVrmlBlock uses this to keep quotes and
// brackets inside a comment out of its count.
void SkipComment(VrmlReader& reader)
{
    while (!reader.AtEnd() && reader.Peek() != '\n' && reader.Peek() != '\r')
        reader.Advance();
}

// Numbers of one value, with separators between them.
void ReadNumbers(VrmlReader& reader, double* out, int n)
{
    for (int i = 0; i < n; ++i) {
        reader.SkipSeparators();
        reader.ReadDouble(out[i]);
    }
}

// A quoted string into target (true), or a bare word skipped with target null.
bool ReadString(VrmlReader& reader, VrmlString& target)
{
    target.reset();
    reader.SkipSeparators();
    if (reader.Peek() != '"') {
        // Consuming the word lets a list of strings move on to its next element. Where no word
        // stands either, the cursor stays put and ReadList drops a byte instead.
        std::string word;
        reader.ReadName(word);
        return false;
    }
    reader.Advance();
    std::string text;
    while (!reader.AtEnd() && reader.Peek() != '"') {
        if (reader.Peek() == '\\') {
            reader.Advance();
            if (reader.AtEnd())
                break;
        }
        text.push_back(static_cast<char>(reader.Peek()));
        reader.Advance();
    }
    // At the end of the data there is no quote to consume; the text gathered so far still becomes
    // the value.
    if (reader.Peek() == '"')
        reader.Advance();
    target = std::move(text);
    return true;
}

void ReadImage(VrmlReader& reader, VrmlImage& target)
{
    int width = 0;
    int height = 0;
    int components = 0;
    reader.SkipSeparators();
    reader.ReadInt(width);
    reader.SkipSeparators();
    reader.ReadInt(height);
    reader.SkipSeparators();
    reader.ReadInt(components);
    // An image without pixels, such as "0 0 0", leaves the target as it was, as do the other early
    // returns: the new image is moved in only after its last pixel.
    if (width < 1 || height < 1 || components < 1 || components > 4)
        return;
    // Each pixel takes a byte of text at least: a larger claim fails before
    // anything is allocated.
    const int64_t count = int64_t{width} * height;
    if (count > reader.Remaining()) {
        reader.Error("Can not read hexadecimal value!");
        return;
    }
    auto image = std::make_unique<RasterImage>();
    image->width = width;
    image->height = height;
    image->pixels = std::make_unique<RgbColor[]>(static_cast<size_t>(count));
    for (int64_t i = 0; i < count; ++i) {
        reader.SkipSeparators();
        int value = 0;
        if (!reader.ReadHex(value))
            return;
        // Components sit in the value with the last one in the lowest byte. With three, 0xFF8000
        // gives 255, 128, 0. Two are grey and alpha and four are colour and alpha; the alpha byte
        // is dropped, so 0x80FF with two components gives grey 128.
        const auto bits = static_cast<uint32_t>(value);
        auto byte = [bits](int shift) { return static_cast<uint8_t>(bits >> shift & 0xFF); };
        RgbColor& pixel = image->pixels[i];
        switch (components) {
        case 1: pixel = {byte(0), byte(0), byte(0)}; break;
        case 2: pixel = {byte(8), byte(8), byte(8)}; break;
        case 3: pixel = {byte(16), byte(8), byte(0)}; break;
        default: pixel = {byte(24), byte(16), byte(8)}; break;
        }
    }
    target = std::move(image);
}

void ReadMatrix(VrmlReader& reader, Matrix3x4& target)
{
    // All sixteen numbers are consumed, although the fourth of each row has no place in a
    // Matrix3x4. The first three rows become the axes and the last row the translation, v[12] to
    // v[14].
    double v[16];
    ReadNumbers(reader, v, 16);
    target.X = {v[0], v[1], v[2]};
    target.Y = {v[4], v[5], v[6]};
    target.Z = {v[8], v[9], v[10]};
    target.t = {v[12], v[13], v[14]};
}

// How one list element went.
enum class Element { Stored, Skipped, Failed };

Element Result(bool ok)
{
    return ok ? Element::Stored : Element::Failed;
}

// The shared list form: one element without brackets, else the elements up
// to "]". A turn that consumes nothing drops one byte; a scanner that failed
// quietly ends the list. A node list also ends at a "}", which it leaves for
// the node around it.
template <class T, class ReadOne>
void ReadList(VrmlReader& reader, std::vector<T>& list, bool nodeList, ReadOne readOne)
{
    reader.SkipSeparators();
    if (reader.Peek() != '[') {
        // Only a stored value replaces the list, so a single value that fails leaves the earlier
        // contents, such as a default, in place. The bracketed form clears the list first, so "[]"
        // gives an empty one.
        T value{};
        if (readOne(value) == Element::Stored)
            list.assign(1, value);
        return;
    }
    reader.Advance();
    list.clear();
    for (;;) {
        reader.SkipSeparators();
        if (reader.AtEnd())
            break;
        if (reader.Peek() == ']') {
            reader.Advance();
            break;
        }
        if (nodeList && reader.Peek() == '}')
            break;
        // An element that moved nothing is not kept even when readOne reports Stored, as the node
        // callback does on each call. Without the dropped byte, the loop would meet the same text
        // for ever.
        const uint8_t* before = reader.cursor;
        T value{};
        const Element element = readOne(value);
        if (element == Element::Failed)
            break;
        if (reader.cursor == before)
            reader.Advance();
        else if (element == Element::Stored)
            list.push_back(value);
    }
    list.shrink_to_fit();
}

// The numbers of one list element: only what the number scanner skips may
// stand between them, no comments.
template <int N>
bool ReadElement(VrmlReader& reader, double (&out)[N])
{
    for (double& v : out)
        if (!reader.ReadDouble(v))
            return false;
    return true;
}

}  // namespace

int VrmlKeywordCode(const std::string& word)
{
    // The match is exact and case-sensitive; "overall" gets the code for other words.
    for (size_t i = 0; i < KEYWORDS.size(); ++i)
        if (word == KEYWORDS[i])
            return static_cast<int>(i) + 1;
    return VRML_KEYWORD_OTHER;
}

void ScanVrmlFields(VrmlReader& reader, std::span<const VrmlFieldDesc> fields)
{
    std::string name;
    reader.ReadBraced([&] {
        const VrmlFieldDesc* found = nullptr;
        // A name missing from the list still has its value skipped, so an unknown field does not
        // disturb the ones after it. A failed name read takes the same path.
        if (reader.ReadName(name, 255)) {
            for (const VrmlFieldDesc& field : fields)
                if (name == field.name) {
                    found = &field;
                    break;
                }
        }
        if (found)
            ReadVrmlFieldValue(reader, found->type, found->target);
        else
            SkipVrmlFieldValue(reader);
    });
}

namespace {

// IS only as a whole word; one that links nothing still consumes its name.
[[gnu::noinline]] bool ReadLink(VrmlReader& reader, VrmlFieldType type, void* target)
{
    // The delimiter test keeps a word that merely starts with these letters, such as "ISLAND",
    // from being taken for a link.
    const uint8_t* at = reader.cursor;
    if (at[0] != 'I' || at[1] != 'S' || !VrmlReader::IsNameDelimiter(at[2]))
        return false;
    reader.cursor += 2;
    reader.SkipSeparators();
    std::string name;
    reader.ReadName(name);
    // The link hands over the address of the field, not a value. Outside a declaration the name is
    // consumed and the field keeps what it held.
    if (reader.currentProto) {
        reader.currentProto->Link(name, type, target);
        if (reader.readingNode)
            reader.readingNode->linkedTo = reader.currentProto;
    }
    return true;
}

// The values that hold no nodes, out of line: node values recurse through
// ReadVrmlFieldValue, whose frame must stay small.
[[gnu::noinline]] void ReadPlainValue(VrmlReader& reader, VrmlFieldType type, void* target)
{
    // The casts trust the descriptor: the target must be the exact storage type, such as uint8_t
    // for SFBool, int for SFInt32 and double for SFFloat. A wrong type in a node's field table
    // compiles and writes over its neighbours.
    switch (type) {
    case VrmlFieldType::SFImage:
        ReadImage(reader, *static_cast<VrmlImage*>(target));
        break;
    case VrmlFieldType::SFBool:
        reader.ReadBool(*static_cast<uint8_t*>(target));
        break;
    case VrmlFieldType::SFColor:
    case VrmlFieldType::SFVec3f: {
        double v[3];
        ReadNumbers(reader, v, 3);
        *static_cast<Vec3d*>(target) = {v[0], v[1], v[2]};
        break;
    }
    case VrmlFieldType::SFVec2f: {
        double v[2];
        ReadNumbers(reader, v, 2);
        *static_cast<Vec2d*>(target) = {v[0], v[1]};
        break;
    }
    case VrmlFieldType::SFRotation: {
        double v[4];
        ReadNumbers(reader, v, 4);
        *static_cast<VrmlAxisAngle*>(target) = {v[0], v[1], v[2], v[3]};
        break;
    }
    case VrmlFieldType::SFFloat:
        ReadNumbers(reader, static_cast<double*>(target), 1);
        break;
    case VrmlFieldType::SFInt32:
        reader.ReadInt(*static_cast<int*>(target));
        break;
    case VrmlFieldType::Keyword: {
        std::string word;
        reader.ReadName(word, 79);
        *static_cast<int*>(target) = VrmlKeywordCode(word);
        break;
    }
    case VrmlFieldType::SFMatrix:
        ReadMatrix(reader, *static_cast<Matrix3x4*>(target));
        break;
    case VrmlFieldType::SFString:
        ReadString(reader, *static_cast<VrmlString*>(target));
        break;
    case VrmlFieldType::MFInt32:
        ReadList(reader, *static_cast<VrmlInt32List*>(target), false, [&](int& v) { return Result(reader.ReadInt(v)); });
        break;
    case VrmlFieldType::MFFloat:
        ReadList(reader, *static_cast<VrmlFloatList*>(target), false, [&](double& v) { return Result(reader.ReadDouble(v)); });
        break;
    case VrmlFieldType::MFColor:
        ReadList(reader, *static_cast<VrmlColorList*>(target), false, [&](Vec3d& c) {
            double v[3];
            const bool ok = ReadElement(reader, v);
            c = {v[0], v[1], v[2]};
            return Result(ok);
        });
        break;
    case VrmlFieldType::MFRotation:
        ReadList(reader, *static_cast<VrmlAxisAngleList*>(target), false, [&](VrmlAxisAngle& r) {
            double v[4];
            const bool ok = ReadElement(reader, v);
            r = {v[0], v[1], v[2], v[3]};
            return Result(ok);
        });
        break;
    case VrmlFieldType::MFVec2f:
        // Points in lists are narrowed to float, while a single SFVec2f or SFVec3f is stored in
        // double.
        ReadList(reader, *static_cast<VrmlVec2fList*>(target), false, [&](Vec2f& p) {
            double v[2];
            const bool ok = ReadElement(reader, v);
            p = {static_cast<float>(v[0]), static_cast<float>(v[1])};
            return Result(ok);
        });
        break;
    case VrmlFieldType::MFVec3f:
        ReadList(reader, *static_cast<VrmlVec3fList*>(target), false, [&](Vec3f& p) {
            double v[3];
            const bool ok = ReadElement(reader, v);
            p = {static_cast<float>(v[0]), static_cast<float>(v[1]), static_cast<float>(v[2])};
            return Result(ok);
        });
        break;
    case VrmlFieldType::MFString:
        ReadList(reader, *static_cast<VrmlStringList*>(target), false, [&](std::string& s) {
            VrmlString text;
            // A bare word among the strings is passed over and the list goes on; Failed would end
            // it there.
            if (!ReadString(reader, text))
                return Element::Skipped;
            s = std::move(*text);
            return Element::Stored;
        });
        break;
    default:
        break;
    }
}

}  // namespace

void ReadVrmlFieldValue(VrmlReader& reader, VrmlFieldType type, void* target)
{
    reader.SkipSeparators();
    // Links come before the types, since the word IS would otherwise be read as a value, for
    // instance as the name of a node.
    if (ReadLink(reader, type, target))
        return;
    if (type == VrmlFieldType::SFNode) {
        *static_cast<VrmlNode**>(target) = reader.ReadNode();
    } else if (type == VrmlFieldType::MFNode) {
        ReadList(reader, *static_cast<VrmlNodeList*>(target), true, [&](VrmlNode*& node) {
            node = reader.ReadNode();
            return Element::Stored;
        });
    } else {
        ReadPlainValue(reader, type, target);
    }
}

void SkipVrmlString(VrmlReader& reader)
{
    reader.Advance();  // the opening quote
    while (!reader.AtEnd()) {
        const uint8_t c = reader.Peek();
        reader.Advance();
        // The escaped byte is stepped over unseen, so an escaped quote does not end the string.
        // This keeps the end in agreement with ReadString.
        if (c == '\\')
            reader.Advance();
        else if (c == '"')
            return;
    }
}

void SkipVrmlBlock(VrmlReader& reader, char open, char close)
{
    // The cursor must stand on the open byte, which raises depth to 1. For "[a [b] c]" depth runs
    // 1, 2, 1, 0 and the walk ends after the last bracket. Only the given pair is counted; other
    // brackets pass as plain bytes. Starting elsewhere, a close byte met first would make depth -1
    // and not stop the walk.
    int64_t depth = 0;
    while (!reader.AtEnd()) {
        const uint8_t c = reader.Peek();
        if (c == '"') {
            SkipVrmlString(reader);
            continue;
        }
        if (c == '#') {
            SkipComment(reader);
            continue;
        }
        reader.Advance();
        if (c == static_cast<uint8_t>(open))
            ++depth;
        else if (c == static_cast<uint8_t>(close) && --depth == 0)
            return;
    }
}

void SkipVrmlBody(VrmlReader& reader)
{
    reader.SkipSeparators();
    if (reader.Peek() == '{')
        SkipVrmlBlock(reader, '{', '}');
}

bool SkipVrmlFieldValue(VrmlReader& reader)
{
    reader.SkipSeparators();
    switch (reader.Peek()) {
    case '[':
        SkipVrmlBlock(reader, '[', ']');
        return true;
    case '{':
        SkipVrmlBlock(reader, '{', '}');
        return true;
    case '"':
        SkipVrmlString(reader);
        return true;
    default:
        break;
    }
    std::string word;
    if (!reader.ReadName(word))
        return false;  // "}", "]" or the end of data
    // The statement words count by prefix, as the statement reader takes them.
    if (VrmlReader::HasPrefix(word, "USE")) {
        reader.SkipSeparators();
        reader.ReadName(word);
        return true;
    }
    // After DEF come the given name and the node's type word; the body is then skipped by the code
    // below, as for a node without a name.
    if (VrmlReader::HasPrefix(word, "DEF")) {
        reader.SkipSeparators();
        reader.ReadName(word);
        reader.SkipSeparators();
        reader.ReadName(word);
    }
    reader.SkipSeparators();
    if (reader.Peek() == '{') {
        SkipVrmlBlock(reader, '{', '}');
        return true;
    }
    // The first number was already taken as the word. For "1 0 0 center" the loop takes both zeros
    // and stops at the c, leaving the next field's name to the caller.
    while (IsNumberStart(reader.Peek())) {
        reader.ReadName(word);
        reader.SkipSeparators();
    }
    return true;
}

void ReadVrmlChildStatements(VrmlReader& reader, VrmlNodeList& children)
{
    reader.ReadBraced([&] { ReadVrmlStatement(reader, children); });
    children.shrink_to_fit();
}

void ReadVrmlStatementsToClose(VrmlReader& reader, VrmlNodeList& children)
{
    reader.ReadToClose([&] { ReadVrmlStatement(reader, children); });
    children.shrink_to_fit();
}

void ReadVrmlStatement(VrmlReader& reader, VrmlNodeList& children)
{
    // The cursor, not the returned pointer, decides whether there was a statement; the pointer is
    // added as ReadNode gave it.
    const uint8_t* before = reader.cursor;
    VrmlNode* node = reader.ReadNode();
    if (reader.cursor != before)
        children.push_back(node);
}

void CopyVrmlFieldValue(VrmlFieldType type, void* destination, const void* source)
{
    // The visitor's pointer is null and serves only to name the type T; it must not be
    // dereferenced. Assignment copies lists element by element, but nodes only as pointers, so
    // both fields then refer to the same nodes.
    VisitVrmlHolderType(type, [&]<class T>(T*) { *static_cast<T*>(destination) = *static_cast<const T*>(source); });
}

int64_t VrmlFieldValueCount(VrmlFieldType type, const void* field)
{
    // The size() test picks out the list types at compile time. Single values keep the 1, and so
    // do types the visitor does not know.
    int64_t count = 1;
    VisitVrmlHolderType(type, [&]<class T>(T*) {
        if constexpr (requires(const T& list) { list.size(); })
            count = static_cast<int64_t>(static_cast<const T*>(field)->size());
    });
    return count;
}
