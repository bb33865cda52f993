/*
 * Keeps a simulated registry as one in-memory tree of keys and values, backed by a REGEDIT4 text
 * file. LoadedRegistry reads the file on first use, and later calls share that tree until
 * ForgetLoadedRegistry drops it. The Win32-style calls that change the tree rewrite the whole file
 * before they report success, while edits made directly on keys reach the disk only with a
 * SaveRegistry. An open handle stores a path and an access mask instead of a key pointer, so each
 * use looks the key up again and notices when it was deleted. Lookups go through indexes of
 * ASCII-folded names, beside vectors that keep order and spelling.
 */
#include "platform/winsim/Registry.h"

#include "platform/winsim/Winsim.h"
#include "platform/HexDigit.h"

#include <atomic>
#include <cstdio>
#include <cstring>

namespace winsim {

namespace {

// Counts the calls of RegistryNameEqual. Relaxed ordering is enough because only the total is read
// and no other data depends on it.
std::atomic<std::uint64_t> nameComparisons{0};

constexpr std::string_view kHive = "HKEY_LOCAL_MACHINE";
constexpr std::string_view kHeader = "REGEDIT4";
// regedit wraps hex data once a line has reached this column.
constexpr std::size_t kHexWrapColumn = 76;

// Folds A to Z only, independent of the locale; bytes from 0x80 up stay as they are, so accented
// letters in different case remain different names.
char FoldChar(char c)
{
    return c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
}

// The folded text serves as the lookup key only; the spelling to show or write is kept in the key
// or value itself.
std::string Fold(std::string_view name)
{
    std::string folded(name);
    for (char& c : folded)
        c = FoldChar(c);
    return folded;
}

// Tab and NUL count as control characters, bytes from 0x80 up do not. The parameter is unsigned
// because a negative char would compare below 0x20.
bool IsControl(unsigned char c)
{
    return c < 0x20 || c == 0x7f;
}

bool HasControl(std::string_view text)
{
    for (char c : text)
        if (IsControl(static_cast<unsigned char>(c)))
            return true;
    return false;
}

// The non-empty parts of a key path.
std::vector<std::string_view> PathParts(std::string_view path)
{
    std::vector<std::string_view> parts;
    std::size_t start = 0;
    while (start <= path.size()) {
        std::size_t end = path.find('\\', start);
        if (end == std::string_view::npos)
            end = path.size();
        if (end > start)
            parts.push_back(path.substr(start, end - start));
        start = end + 1;
    }
    return parts;
}

// An empty name is valid: it is the default value, written as @.
bool ValidValueName(std::string_view name)
{
    return name.size() <= kMaxValueNameLength && !HasControl(name);
}

// Why a part of a key path cannot name a key, or null when it can.
const char* KeyNameFault(std::string_view part)
{
    if (part.size() > kMaxKeyNameLength)
        return "key name too long";
    if (HasControl(part))
        return "control character in a key name";
    return nullptr;
}

// Why a key path cannot be a key, or null when it can.
const char* KeyPathFault(const std::vector<std::string_view>& parts)
{
    if (parts.size() > kMaxKeyDepth)
        return "key path too deep";
    std::size_t length = 0;
    for (std::string_view part : parts) {
        if (const char* fault = KeyNameFault(part))
            return fault;
        // Counts one separator for each part, one more than the joined text has, which is why the
        // limit below is raised by one. A\BC counts (1+1) + (2+1) = 5 for 4 characters.
        length += part.size() + 1;
    }
    if (length > kMaxKeyPathLength + 1)
        return "key path too long";
    return nullptr;
}

// An empty list of parts returns the root itself; the first missing part ends the walk with null.
RegistryKey* FindIn(RegistryKey& root, const std::vector<std::string_view>& parts)
{
    RegistryKey* key = &root;
    for (std::string_view part : parts) {
        key = key->Subkey(part);
        if (!key)
            return nullptr;
    }
    return key;
}

// Creates missing keys along the way and reuses existing ones. It checks no limits: ParseSection
// and RegCreateKeyExA call KeyPathFault before coming here.
RegistryKey& MakeIn(RegistryKey& root, const std::vector<std::string_view>& parts)
{
    RegistryKey* key = &root;
    for (std::string_view part : parts)
        key = &key->AddSubkey(part);
    return *key;
}

constexpr char kHexDigits[] = "0123456789abcdef";

void AppendHexByte(std::string& out, BYTE b)
{
    out += kHexDigits[b >> 4];
    out += kHexDigits[b & 15];
}

// --- reading -------------------------------------------------------------

class RegistryParser {
public:
    RegistryParser(std::string_view text, const std::string& fileName) : text_(text), file_(fileName) {}

    std::unique_ptr<RegistryKey> Parse()
    {
        SplitLines();
        auto root = std::make_unique<RegistryKey>();
        if (lines_.empty() || StripCr(lines_[0]) != kHeader)
            Fail(1, "first line is not REGEDIT4");
        // The key that values currently go to. The pointer survives the adding of further keys,
        // because each key is a separate heap object and only the vector of owners moves.
        RegistryKey* section = nullptr;
        for (std::size_t i = 1; i < lines_.size(); ++i) {
            const std::string_view line = StripCr(lines_[i]);
            const int number = static_cast<int>(i + 1);
            // A semicolon starts a comment only in the first column. An indented ';', '[' or '"'
            // falls through to "unknown line".
            if (line.find_first_not_of(" \t") == std::string_view::npos || line.front() == ';')
                continue;
            if (line.front() == '[') {
                section = &ParseSection(*root, line, number);
            } else if (line.front() == '"' || line.front() == '@') {
                if (!section)
                    Fail(number, "value outside a section");
                // i goes in by reference: hex data may use up continuation lines, and the loop
                // then resumes after the last of them.
                ParseValue(*section, line, i);
            } else {
                Fail(number, "unknown line");
            }
        }
        return root;
    }

private:
    [[noreturn]] void Fail(int line, const std::string& what) const { throw WinsimError(file_, line, what); }

    // Removes a single CR, so files with CRLF and with LF line ends read alike; another CR before
    // it stays in the line.
    static std::string_view StripCr(std::string_view line)
    {
        if (!line.empty() && line.back() == '\r')
            line.remove_suffix(1);
        return line;
    }

    // Physical lines without their LF; NUL bytes, long lines and a last
    // line without its end are refused here, before anything is built.
    void SplitLines()
    {
        std::size_t start = 0;
        // Text ending in LF leaves start at text_.size(), so no empty extra line is added.
        while (start < text_.size()) {
            const int number = static_cast<int>(lines_.size() + 1);
            const std::size_t end = text_.find('\n', start);
            const std::size_t stop = end == std::string_view::npos ? text_.size() : end;
            const std::string_view line = text_.substr(start, stop - start);
            if (line.find('\0') != std::string_view::npos)
                Fail(number, "NUL byte");
            // The limit is measured without the CR, so the same content passes or fails whichever
            // line end it has.
            if (StripCr(line).size() > kMaxRegistryLine)
                Fail(number, "line longer than " + std::to_string(kMaxRegistryLine) + " bytes");
            if (end == std::string_view::npos)
                Fail(number, "last line has no line end");
            lines_.push_back(line);
            start = end + 1;
        }
    }

    RegistryKey& ParseSection(RegistryKey& root, std::string_view line, int number)
    {
        if (line.size() < 2 || line.back() != ']')
            Fail(number, "unknown line");
        const std::string_view inner = line.substr(1, line.size() - 2);
        // With no backslash slash is npos: the whole inner text is compared with the hive name,
        // and the empty path below makes the section the root key.
        const std::size_t slash = inner.find('\\');
        if (!EqualsIgnoringAsciiCase(inner.substr(0, slash), kHive))
            Fail(number, "section outside HKEY_LOCAL_MACHINE");
        const auto parts = PathParts(slash == std::string_view::npos ? std::string_view{} : inner.substr(slash));
        if (const char* fault = KeyPathFault(parts))
            Fail(number, fault);
        // A section that appears twice yields the same key, so its values are merged.
        return MakeIn(root, parts);
    }

    // A quoted name or string at the start of rest, with \\ and \" undone;
    // rest is left behind the closing quote.
    std::string Quoted(std::string_view& rest, int number) const
    {
        std::string out;
        // Starts behind the opening quote, so callers must have seen a quote at the front of rest.
        std::size_t i = 1;
        for (;;) {
            if (i >= rest.size())
                Fail(number, "missing closing quote");
            const char c = rest[i];
            if (c == '"')
                break;
            if (IsControl(static_cast<unsigned char>(c)))
                Fail(number, "control character in a quoted string");
            if (c == '\\') {
                if (i + 1 >= rest.size() || (rest[i + 1] != '\\' && rest[i + 1] != '"'))
                    Fail(number, "bad escape in a quoted string");
                // Steps onto the escaped character, which is then appended without the
                // closing-quote test; that is how \" stays inside the text.
                ++i;
            }
            out += rest[i];
            ++i;
        }
        rest.remove_prefix(i + 1);
        return out;
    }

    // Reads a name, '=' and one of the four data forms, then stores the value in key. index moves
    // only when hex data continues on further lines.
    void ParseValue(RegistryKey& key, std::string_view line, std::size_t& index)
    {
        // Taken before HexData can move index, so faults found here carry the line on which the
        // value starts.
        const int number = static_cast<int>(index + 1);
        // With @ the name stays empty, which is how the default value is stored.
        RegistryValue value;
        std::string_view rest = line;
        if (rest.front() == '@') {
            rest.remove_prefix(1);
        } else {
            value.name = Quoted(rest, number);
            if (value.name.size() > kMaxValueNameLength)
                Fail(number, "value name too long");
        }
        if (rest.empty() || rest.front() != '=')
            Fail(number, "missing '=' after the value name");
        rest.remove_prefix(1);

        if (!rest.empty() && rest.front() == '"') {
            const std::string text = Quoted(rest, number);
            if (!rest.empty())
                Fail(number, "text after a string value");
            value.type = REG_SZ;
            value.data.assign(text.begin(), text.end());
            // The text form leaves out the terminating zero but the stored data has it: "ab"
            // becomes 61 62 00.
            value.data.push_back(0);
        } else if (rest.starts_with("dword:")) {
            rest.remove_prefix(6);
            // Exactly 8 digits are demanded, which fill 32 bits, so the shifts below lose nothing.
            if (rest.size() != 8)
                Fail(number, "dword is not 8 hex digits");
            DWORD number32 = 0;
            for (char c : rest) {
                const int digit = HexDigit(c);
                if (digit < 0)
                    Fail(number, "dword is not 8 hex digits");
                number32 = number32 << 4 | static_cast<DWORD>(digit);
            }
            value.type = REG_DWORD;
            // Stored low byte first: dword:0000002a becomes 2a 00 00 00.
            for (int shift = 0; shift < 32; shift += 8)
                value.data.push_back(static_cast<BYTE>(number32 >> shift));
        } else if (rest.starts_with("hex:")) {
            rest.remove_prefix(4);
            value.type = REG_BINARY;
            value.data = HexData(rest, index);
        } else if (rest.starts_with("hex(")) {
            rest.remove_prefix(4);
            const std::size_t close = rest.find("):");
            // One to eight digits are allowed, as many as fit in a 32-bit type. "hex(7):" gives
            // type 7; "hex():" has close at 0 and is refused.
            if (close == std::string_view::npos || close == 0 || close > 8)
                Fail(number, "bad hex type");
            DWORD type = 0;
            for (char c : rest.substr(0, close)) {
                const int digit = HexDigit(c);
                if (digit < 0)
                    Fail(number, "bad hex type");
                type = type << 4 | static_cast<DWORD>(digit);
            }
            rest.remove_prefix(close + 2);
            value.type = type;
            value.data = HexData(rest, index);
        } else {
            Fail(number, "unknown value type");
        }
        // A name repeated in a section, in whatever case, replaces the earlier data but keeps the
        // earlier position and spelling.
        key.SetValue(std::move(value));
    }

    // Comma-separated byte pairs; a trailing backslash continues them on the
    // next line (its leading blanks skipped). index moves to the last line used.
    std::vector<BYTE> HexData(std::string_view first, std::size_t& index)
    {
        // All segments are joined first and decoded afterwards, so the decoder need not know about
        // line breaks, and even a byte pair split by one is read.
        std::string joined;
        std::vector<std::pair<std::size_t, int>> lineStarts;  // offset in joined -> line number
        std::string_view segment = first;
        for (;;) {
            lineStarts.emplace_back(joined.size(), static_cast<int>(index + 1));
            const bool more = !segment.empty() && segment.back() == '\\';
            if (more)
                segment.remove_suffix(1);
            joined += segment;
            if (!more)
                break;
            if (index + 1 >= lines_.size())
                Fail(static_cast<int>(index + 1), "hex data continues past the end of the file");
            ++index;
            segment = StripCr(lines_[index]);
            // A blank continuation line becomes an empty segment and ends the data. The comma
            // before the break is then the last character, which the decoder refuses.
            const std::size_t start = segment.find_first_not_of(" \t");
            segment.remove_prefix(start == std::string_view::npos ? segment.size() : start);
        }
        auto lineAt = [&](std::size_t offset) {
            int number = lineStarts.front().second;
            for (const auto& [start, line] : lineStarts) {
                if (start > offset)
                    break;
                number = line;
            }
            return number;
        };
        std::vector<BYTE> data;
        // A byte takes three characters with its comma, the last one two: "0a,0b" has 5
        // characters, and 5 / 3 + 1 = 2 bytes.
        data.reserve(joined.size() / 3 + 1);
        std::size_t pos = 0;
        while (pos < joined.size()) {
            // The length test comes first, so a single leftover digit gives -1 instead of a read
            // past the end. HexDigit's negative result for other characters fails the same way.
            const int high = pos + 1 < joined.size() ? HexDigit(joined[pos]) : -1;
            const int low = high >= 0 ? HexDigit(joined[pos + 1]) : -1;
            if (low < 0)
                Fail(lineAt(pos), "bad hex data");
            data.push_back(static_cast<BYTE>(high << 4 | low));
            pos += 2;
            if (pos == joined.size())
                break;
            // A comma must have another pair behind it. Empty data never enters the loop and is
            // accepted as zero bytes.
            if (joined[pos] != ',' || pos + 1 == joined.size())
                Fail(lineAt(pos), "bad hex data");
            ++pos;
        }
        return data;
    }

    std::string_view text_;
    // A reference, so the file name must outlive the parser; so must the text, since text_ and
    // lines_ are only views of it.
    const std::string& file_;
    std::vector<std::string_view> lines_;
};

// --- writing -------------------------------------------------------------

void AppendQuoted(std::string& out, std::string_view text)
{
    out += '"';
    for (char c : text) {
        if (c == '\\' || c == '"')
            out += '\\';
        out += c;
    }
    out += '"';
}

// Must stay in step with AppendQuoted: two quotes, the characters, and one backslash for each
// escaped one. a\b gives 2 + 3 + 1 = 6.
std::size_t QuotedLength(std::string_view text)
{
    std::size_t length = 2 + text.size();
    for (char c : text)
        if (c == '\\' || c == '"')
            ++length;
    return length;
}

// A REG_SZ the quoted form gives back byte for byte: one terminating zero,
// no control character, and a line the reader accepts.
bool WritableAsString(const RegistryValue& value, std::size_t prefixLength)
{
    if (value.type != REG_SZ || value.data.empty() || value.data.back() != 0)
        return false;
    // Leaves out the final zero. A zero further inside counts as a control character, so such a
    // string is written as hex and keeps all its bytes.
    const std::string_view text(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1);
    // prefixLength covers the name and '=' already on the line, because the reader's limit is for
    // the whole line. Longer strings go to the hex form, which can be wrapped.
    return !HasControl(text) && prefixLength + QuotedLength(text) <= kMaxRegistryLine;
}

// The reader would take a name the calls refuse for another one, or not at
// all; such a tree is not written (callers that fill keys directly can make one).
[[noreturn]] void Unwritable(const std::string& what)
{
    throw WinsimError({}, 0, what);
}

// Chooses the most readable form that reads back to the same bytes: a quoted string, a dword, and
// hex for everything else.
void AppendValue(std::string& out, const RegistryValue& value)
{
    if (!ValidValueName(value.name))
        Unwritable("the value name \"" + value.name.substr(0, 80) + "\" cannot be written");
    const std::size_t lineStart = out.size();
    if (value.name.empty())
        out += '@';
    else
        AppendQuoted(out, value.name);
    out += '=';
    if (WritableAsString(value, out.size() - lineStart)) {
        AppendQuoted(out, std::string_view(reinterpret_cast<const char*>(value.data.data()), value.data.size() - 1));
    } else if (value.type == REG_DWORD && value.data.size() == 4) {
        out += "dword:";
        // The data is stored low byte first but printed from the high end: 2a 00 00 00 comes out
        // as 0000002a.
        for (int i = 3; i >= 0; --i)
            AppendHexByte(out, value.data[static_cast<std::size_t>(i)]);
    } else {
        if (value.type == REG_BINARY) {
            out += "hex:";
        } else {
            // Large enough for the longest text: "hex(" and 8 digits and "):" make 14 characters,
            // and the terminator makes 15.
            char type[16];
            std::snprintf(type, sizeof type, "hex(%x):", static_cast<unsigned>(value.type));
            out += type;
        }
        // Includes the name and the type prefix, so a long name makes the first line break after
        // fewer bytes.
        std::size_t column = out.size() - lineStart;
        for (std::size_t i = 0; i < value.data.size(); ++i) {
            AppendHexByte(out, value.data[i]);
            column += 2;
            // Leaves before the comma, as the reader refuses a trailing one.
            if (i + 1 == value.data.size())
                break;
            out += ',';
            ++column;
            // The break comes after a comma, so a pair is never split. A continuation line starts
            // at column 2 and grows by 3 per byte: 24 bytes reach 74, the 25th reaches 77 and
            // wraps.
            if (column >= kHexWrapColumn) {
                out += "\\\n  ";
                column = 2;
            }
        }
    }
    out += '\n';
}

// path is empty for the root and otherwise begins with a backslash, since it is put directly
// behind the hive name.
void AppendSection(std::string& out, std::string_view path, const RegistryKey& key)
{
    out += '[';
    out += kHive;
    out += path;
    out += "]\n";
    for (const RegistryValue& value : key.Values())
        AppendValue(out, value);
    out += '\n';
}

// --- the loaded registry ---------------------------------------------------

std::unique_ptr<RegistryKey> loadedRegistry;

std::unique_ptr<RegistryKey> ReadRegistryFile(const std::filesystem::path& file)
{
    std::optional<std::string> text = ReadRootFile(file);
    // Without a file text the registry starts as an empty tree; the file then appears with the
    // first save.
    if (!text)
        return std::make_unique<RegistryKey>();
    return ParseRegistry(*text, file.string());
}

// --- handles ---------------------------------------------------------------

}  // namespace

// What an HKEY points to. access is the mask given when the handle was made; the calls that
// create, set or delete test it, the reading and enumerating calls do not.
struct RegistryHandle {
    std::string path;  // the non-empty parts joined by backslashes
    REGSAM access;
};

namespace {

// The empty path means the root. This object is static and stays out of openHandles, so closing it
// has no effect.
RegistryHandle rootHandle{{}, KEY_ALL_ACCESS};
// Owns the handles under their own addresses, so a foreign or closed pointer can be looked up
// without being dereferenced.
std::unordered_map<RegistryHandle*, std::unique_ptr<RegistryHandle>> openHandles;

bool ValidHandle(HKEY key)
{
    return key == &rootHandle || (key && openHandles.contains(key));
}

// Registry calls return their code directly; it is also set as the last error, success included,
// which clears an older error.
LONG Result(DWORD code)
{
    SetLastError(code);
    return static_cast<LONG>(code);
}

// The key a handle names; null when it was deleted.
RegistryKey* HandleKey(HKEY key)
{
    // Call only after ValidHandle, since key is dereferenced here. A key deleted and created again
    // under the same path is found again by an old handle.
    return FindIn(LoadedRegistry(), PathParts(key->path));
}

std::string JoinPath(std::string_view base, const std::vector<std::string_view>& parts)
{
    std::string path(base);
    for (std::string_view part : parts) {
        // The root's empty path gets no leading backslash: "" with A and B gives A\B.
        if (!path.empty())
            path += '\\';
        path += part;
    }
    return path;
}

}  // namespace

bool RegistryNameEqual::operator()(const std::string& a, const std::string& b) const
{
    nameComparisons.fetch_add(1, std::memory_order_relaxed);
    // Plain equality suffices because the key classes pass names through Fold before every lookup
    // or insertion.
    return a == b;
}

std::uint64_t RegistryNameComparisons()
{
    return nameComparisons.load(std::memory_order_relaxed);
}

// --- RegistryKey -----------------------------------------------------------

RegistryKey::RegistryKey(std::string name) : name_(std::move(name)) {}

// The index holds positions in subkeys_, not pointers, so it must be corrected whenever positions
// shift.
RegistryKey* RegistryKey::Subkey(std::string_view name) const
{
    const auto found = subkeyIndex_.find(Fold(name));
    return found == subkeyIndex_.end() ? nullptr : subkeys_[found->second].get();
}

RegistryKey& RegistryKey::AddSubkey(std::string_view name)
{
    // subkeys_.size() is the position a new key will take. If the name exists in any case,
    // try_emplace changes nothing and the existing key is returned with its first spelling.
    const auto [slot, added] = subkeyIndex_.try_emplace(Fold(name), subkeys_.size());
    if (added)
        subkeys_.push_back(std::make_unique<RegistryKey>(std::string(name)));
    return *subkeys_[slot->second];
}

bool RegistryKey::RemoveSubkey(std::string_view name)
{
    const auto found = subkeyIndex_.find(Fold(name));
    if (found == subkeyIndex_.end())
        return false;
    // Read before the erase, which makes the iterator invalid.
    const std::size_t position = found->second;
    subkeyIndex_.erase(found);
    subkeys_.erase(subkeys_.begin() + static_cast<std::ptrdiff_t>(position));
    // Keys behind the removed one moved down by one, so their index entries must follow: after
    // removing position 1 of 4, the entries 2 and 3 become 1 and 2. Without this, lookups would
    // return the wrong key.
    for (std::size_t i = position; i < subkeys_.size(); ++i)
        subkeyIndex_[Fold(subkeys_[i]->Name())] = i;
    return true;
}

// The pointer leads into values_, so adding or removing values may invalidate it; use it before
// changing the key.
const RegistryValue* RegistryKey::Value(std::string_view name) const
{
    const auto found = valueIndex_.find(Fold(name));
    return found == valueIndex_.end() ? nullptr : &values_[found->second];
}

void RegistryKey::SetValue(RegistryValue value)
{
    // The name is folded before value is moved from. An existing value is overwritten in place, so
    // the order of enumeration does not change.
    const auto [slot, added] = valueIndex_.try_emplace(Fold(value.name), values_.size());
    if (added) {
        values_.push_back(std::move(value));
    } else {
        // The first spelling of the name stays, as Windows keeps it.
        value.name = std::move(values_[slot->second].name);
        values_[slot->second] = std::move(value);
    }
}

bool RegistryKey::RemoveValue(std::string_view name)
{
    const auto found = valueIndex_.find(Fold(name));
    if (found == valueIndex_.end())
        return false;
    const std::size_t position = found->second;
    valueIndex_.erase(found);
    values_.erase(values_.begin() + static_cast<std::ptrdiff_t>(position));
    // The same correction as in RemoveSubkey: each later value now sits one position lower.
    for (std::size_t i = position; i < values_.size(); ++i)
        valueIndex_[Fold(values_[i].name)] = i;
    return true;
}

// --- text form -------------------------------------------------------------

std::unique_ptr<RegistryKey> ParseRegistry(std::string_view text, const std::string& fileName)
{
    return RegistryParser(text, fileName).Parse();
}

std::string WriteRegistry(const RegistryKey& root)
{
    // The root gets a section only when it has values, but each key below gets one even when
    // empty, because otherwise empty keys would be lost on reading back.
    std::string out(kHeader);
    out += "\n\n";
    if (!root.Values().empty())
        AppendSection(out, {}, root);
    // Depth first without recursion: a file may nest keys deeply.
    struct Frame {
        // One frame for each key on the way down: next is the child to visit when the walk returns
        // to it, pathLength the length of the path text that belongs to this key.
        const RegistryKey* key;
        std::size_t next;
        std::size_t pathLength;
    };
    std::vector<Frame> stack{{&root, 0, 0}};
    std::string path;
    while (!stack.empty()) {
        Frame& frame = stack.back();
        if (frame.next == frame.key->Subkeys().size()) {
            stack.pop_back();
            continue;
        }
        // next is advanced through the frame before the push at the end of the loop, which may
        // reallocate the stack and leave the reference dangling.
        const RegistryKey& child = *frame.key->Subkeys()[frame.next++];
        const std::string_view name = child.Name();
        // stack.size() equals the child's depth: with only the root on the stack, the child is at
        // depth 1. The path text starts with a backslash, so its limit is one higher than that of
        // the bare path.
        if (name.empty() || name.find('\\') != std::string_view::npos || KeyNameFault(name) ||
            stack.size() > kMaxKeyDepth || frame.pathLength + 1 + name.size() > kMaxKeyPathLength + 1)
            Unwritable("the key name \"" + child.Name().substr(0, 80) + "\" cannot be written");
        // Cuts off what the previous sibling's branch appended: after \A\B the text returns to \A
        // before \C is added.
        path.resize(frame.pathLength);
        path += '\\';
        path += child.Name();
        AppendSection(out, path, child);
        stack.push_back({&child, 0, path.size()});
    }
    return out;
}

// The returned reference, and key pointers taken from the tree, are good until
// ForgetLoadedRegistry; the next call then reads the file again.
RegistryKey& LoadedRegistry()
{
    if (loadedRegistry)
        return *loadedRegistry;
    // RegistryFile may seed a fresh root through these very calls, which
    // load the (missing) file first; their writes are then the tree.
    const std::filesystem::path file = RegistryFile();
    // Tested again because the call above may have loaded the tree already; reading now would
    // throw away what was written to it.
    if (!loadedRegistry)
        loadedRegistry = ReadRegistryFile(file);
    return *loadedRegistry;
}

void SaveRegistry()
{
    const std::string file = RegistryFile().string();
    std::string text;
    try {
        // The whole text is built before the replacement is begun, so a tree that cannot be
        // written leaves the existing file alone.
        text = WriteRegistry(LoadedRegistry());
    } catch (const WinsimError& error) {
        // WriteRegistry does not know the file, so its error is thrown again with the name added.
        throw WinsimError(file, 0, error.what());
    }
    ReplacementFile out{std::filesystem::path(file)};
    if (!out.Write(text.data(), text.size()) || !out.Commit(0644))
        throw WinsimError(file, 0, std::string("cannot write: ") + std::strerror(out.Error()));
}

void ForgetLoadedRegistry()
{
    // Changes not yet saved are lost with the tree. Open handles remain usable, since they hold
    // paths.
    loadedRegistry.reset();
}

RegistryKey* FindKey(std::string_view path)
{
    return FindIn(LoadedRegistry(), PathParts(path));
}

RegistryKey& MakeKey(std::string_view path)
{
    // Changes memory only and checks no limits; the caller has to save, and names the format
    // cannot hold make that save throw.
    return MakeIn(LoadedRegistry(), PathParts(path));
}

// --- reading helpers -------------------------------------------------------

RegistryValue StringValue(std::string name, std::string_view text)
{
    RegistryValue value{std::move(name), REG_SZ, std::vector<BYTE>(text.begin(), text.end())};
    // The zero belongs to the data: WritableAsString requires it before it picks the quoted form.
    value.data.push_back(0);
    return value;
}

RegistryValue DwordValue(std::string name, DWORD number)
{
    // Low byte first, the order DwordIn and the file writer expect: 0x12345678 is stored as 78 56
    // 34 12.
    return {std::move(name), REG_DWORD,
            {static_cast<BYTE>(number), static_cast<BYTE>(number >> 8), static_cast<BYTE>(number >> 16),
             static_cast<BYTE>(number >> 24)}};
}

namespace {

// A value of another type is treated like a missing one; nothing is converted. A null key is
// accepted.
const RegistryValue* TypedValue(const RegistryKey* key, std::string_view name, DWORD type)
{
    const RegistryValue* value = key ? key->Value(name) : nullptr;
    return value && value->type == type ? value : nullptr;
}

}  // namespace

std::optional<std::string> StringIn(const RegistryKey& key, std::string_view name)
{
    const RegistryValue* value = TypedValue(&key, name, REG_SZ);
    if (!value)
        return std::nullopt;
    // Data without a zero, or none at all, is fine: the string's own terminator stops strlen. The
    // bytes 61 62 00 63 give "ab".
    std::string text(value->data.begin(), value->data.end());
    // Read as a C string, up to its first zero.
    text.resize(std::strlen(text.c_str()));
    return text;
}

std::optional<DWORD> DwordIn(const RegistryKey& key, std::string_view name)
{
    const RegistryValue* value = TypedValue(&key, name, REG_DWORD);
    // A value set with another size would make the loop below read past its end or ignore bytes,
    // so it counts as absent.
    if (!value || value->data.size() != 4)
        return std::nullopt;
    DWORD number = 0;
    for (int i = 3; i >= 0; --i)
        number = number << 8 | value->data[static_cast<std::size_t>(i)];
    return number;
}

std::optional<std::vector<BYTE>> BinaryIn(const RegistryKey& key, std::string_view name)
{
    const RegistryValue* value = TypedValue(&key, name, REG_BINARY);
    if (!value)
        return std::nullopt;
    return value->data;
}

std::optional<std::string> ReadRegistryString(std::string_view keyPath, std::string_view name)
{
    const RegistryKey* key = FindKey(keyPath);
    return key ? StringIn(*key, name) : std::nullopt;
}

std::optional<DWORD> ReadRegistryDword(std::string_view keyPath, std::string_view name)
{
    const RegistryKey* key = FindKey(keyPath);
    return key ? DwordIn(*key, name) : std::nullopt;
}

std::optional<std::vector<BYTE>> ReadRegistryBinary(std::string_view keyPath, std::string_view name)
{
    const RegistryKey* key = FindKey(keyPath);
    return key ? BinaryIn(*key, name) : std::nullopt;
}

std::optional<std::vector<std::string>> ReadRegistryMultiString(std::string_view keyPath, std::string_view name)
{
    const RegistryKey* key = FindKey(keyPath);
    const RegistryValue* value = key ? TypedValue(key, name, REG_MULTI_SZ) : nullptr;
    if (!value)
        return std::nullopt;
    // Zero-terminated strings; an empty one ends the list.
    std::vector<std::string> strings;
    // The bytes 61 00 62 63 00 00 give "a" and "bc"; the last zero finds current empty and ends
    // the list, and anything behind it is ignored.
    std::string current;
    for (BYTE b : value->data) {
        if (b != 0) {
            current += static_cast<char>(b);
            continue;
        }
        if (current.empty())
            return strings;
        strings.push_back(std::move(current));
        current.clear();
    }
    // Data that stops without a final zero still yields its last string.
    if (!current.empty())
        strings.push_back(std::move(current));
    return strings;
}

std::vector<std::string> RegistrySubkeyNames(std::string_view keyPath)
{
    // Copies of the names in the order the keys were added, so a caller may delete keys while
    // walking the list. A missing key gives an empty list, just like a key without subkeys.
    std::vector<std::string> names;
    if (const RegistryKey* key = FindKey(keyPath))
        for (const auto& subkey : key->Subkeys())
            names.push_back(subkey->Name());
    return names;
}

std::vector<std::string> RegistryValueNames(std::string_view keyPath)
{
    std::vector<std::string> names;
    if (const RegistryKey* key = FindKey(keyPath))
        for (const RegistryValue& value : key->Values())
            names.push_back(value.name);
    return names;
}

// --- the Win32 calls -------------------------------------------------------

namespace {

// A handle of the open set, for a key path and the access asked for.
HKEY NewHandle(std::string path, REGSAM access)
{
    auto handle = std::make_unique<RegistryHandle>(RegistryHandle{std::move(path), access});
    // Taken before the move, which leaves handle null. The map then owns the object until
    // RegCloseKey.
    HKEY key = handle.get();
    openHandles.emplace(key, std::move(handle));
    return key;
}

}  // namespace

const HKEY HKEY_LOCAL_MACHINE = &rootHandle;

LONG RegCreateKeyExA(HKEY key, const char* subKey, DWORD, const char*, DWORD, REGSAM access, void*, HKEY* result,
                     DWORD* disposition)
{
    if (const DWORD failure = InjectedFailure("RegCreateKeyEx"))
        return Result(failure);
    // Cleared ahead of the checks, so a refusal below leaves null instead of an old handle. An
    // injected failure has returned before this and leaves it alone.
    if (result)
        *result = nullptr;
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    if (!result)
        return Result(ERROR_INVALID_PARAMETER);
    RegistryKey* parent = HandleKey(key);
    if (!parent)
        return Result(ERROR_KEY_DELETED);
    const auto parts = PathParts(subKey ? subKey : "");
    const std::string path = JoinPath(key->path, parts);
    // Measured on the full path from the root, since a short subkey under a deep handle can still
    // break the limits.
    if (KeyPathFault(PathParts(path)))
        return Result(ERROR_INVALID_PARAMETER);
    const bool exists = FindIn(*parent, parts) != nullptr;
    if (!exists) {
        // The right is needed only to create; an existing key opens whatever the parent handle's
        // mask is. Missing keys in between are created as well.
        if (!(key->access & KEY_CREATE_SUB_KEY))
            return Result(ERROR_ACCESS_DENIED);
        MakeIn(*parent, parts);
        // Saved before the handle is made; if saving throws, the caller gets no handle.
        SaveRegistry();
    }
    *result = NewHandle(path, access);
    if (disposition)
        *disposition = exists ? REG_OPENED_EXISTING_KEY : REG_CREATED_NEW_KEY;
    return Result(ERROR_SUCCESS);
}

LONG RegOpenKeyExA(HKEY key, const char* subKey, DWORD, REGSAM access, HKEY* result)
{
    if (const DWORD failure = InjectedFailure("RegOpenKeyEx"))
        return Result(failure);
    if (result)
        *result = nullptr;
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    if (!result)
        return Result(ERROR_INVALID_PARAMETER);
    RegistryKey* parent = HandleKey(key);
    if (!parent)
        return Result(ERROR_KEY_DELETED);
    // A null or empty subkey gives no parts, so the call opens a second, independent handle to the
    // same key. The new mask is recorded without comparing it with the parent's.
    const auto parts = PathParts(subKey ? subKey : "");
    if (!FindIn(*parent, parts))
        return Result(ERROR_FILE_NOT_FOUND);
    *result = NewHandle(JoinPath(key->path, parts), access);
    return Result(ERROR_SUCCESS);
}

LONG RegQueryValueExA(HKEY key, const char* name, DWORD*, DWORD* type, BYTE* data, DWORD* size)
{
    if (const DWORD failure = InjectedFailure("RegQueryValueEx"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    if (data && !size)
        return Result(ERROR_INVALID_PARAMETER);
    const RegistryKey* owner = HandleKey(key);
    if (!owner)
        return Result(ERROR_KEY_DELETED);
    // A null name means the default value, stored under the empty name.
    const RegistryValue* value = owner->Value(name ? name : "");
    if (!value)
        return Result(ERROR_FILE_NOT_FOUND);
    // Set before the size test, so the caller learns the type even when the buffer is too small.
    if (type)
        *type = value->type;
    const auto needed = static_cast<DWORD>(value->data.size());
    if (data) {
        // For 5 bytes of data and a *size of 3, nothing is copied, *size becomes 5 and
        // ERROR_MORE_DATA asks for a larger buffer. With data null only the size is reported, as a
        // success.
        if (*size < needed) {
            *size = needed;
            return Result(ERROR_MORE_DATA);
        }
        std::copy(value->data.begin(), value->data.end(), data);
    }
    if (size)
        *size = needed;
    return Result(ERROR_SUCCESS);
}

LONG RegSetValueExA(HKEY key, const char* name, DWORD, DWORD type, const BYTE* data, DWORD size)
{
    if (const DWORD failure = InjectedFailure("RegSetValueEx"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    const std::string_view valueName = name ? name : "";
    // Null data is accepted with size 0 and stores an empty value. The name is checked here
    // because the writer would refuse it, and then the whole tree could not be saved.
    if ((!data && size) || !ValidValueName(valueName))
        return Result(ERROR_INVALID_PARAMETER);
    if (!(key->access & KEY_SET_VALUE))
        return Result(ERROR_ACCESS_DENIED);
    RegistryKey* owner = HandleKey(key);
    if (!owner)
        return Result(ERROR_KEY_DELETED);
    // The bytes are stored as given, with no check against the type; a string without its zero is
    // later written as hex.
    owner->SetValue(RegistryValue{std::string(valueName), type, std::vector<BYTE>(data, data + size)});
    SaveRegistry();
    return Result(ERROR_SUCCESS);
}

LONG RegDeleteValueA(HKEY key, const char* name)
{
    if (const DWORD failure = InjectedFailure("RegDeleteValue"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    if (!(key->access & KEY_SET_VALUE))
        return Result(ERROR_ACCESS_DENIED);
    RegistryKey* owner = HandleKey(key);
    if (!owner)
        return Result(ERROR_KEY_DELETED);
    if (!owner->RemoveValue(name ? name : ""))
        return Result(ERROR_FILE_NOT_FOUND);
    // Reached only when something was removed, so a missing value causes no write.
    SaveRegistry();
    return Result(ERROR_SUCCESS);
}

LONG RegDeleteKeyA(HKEY key, const char* subKey)
{
    if (const DWORD failure = InjectedFailure("RegDeleteKey"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    if (!subKey)
        return Result(ERROR_INVALID_PARAMETER);
    // Either of the two rights is enough.
    if (!(key->access & (KEY_SET_VALUE | KEY_CREATE_SUB_KEY)))
        return Result(ERROR_ACCESS_DENIED);
    if (!HandleKey(key))
        return Result(ERROR_KEY_DELETED);
    // An empty subKey leaves the handle's own path, so the call then deletes the key the handle
    // names. path must stay alive, as the parts below are views into it.
    const std::string path = JoinPath(key->path, PathParts(subKey));
    auto parts = PathParts(path);
    // HKEY_LOCAL_MACHINE itself stays.
    if (parts.empty())
        return Result(ERROR_ACCESS_DENIED);
    RegistryKey& root = LoadedRegistry();
    const RegistryKey* target = FindIn(root, parts);
    if (!target)
        return Result(ERROR_FILE_NOT_FOUND);
    // Only a key without subkeys can go, so a branch has to be deleted from the leaves up; values
    // do not stand in the way and go with the key.
    if (!target->Subkeys().empty())
        return Result(ERROR_ACCESS_DENIED);
    const std::string_view leaf = parts.back();
    parts.pop_back();
    // The parent is surely there, since the target was just found through it. leaf still points
    // into path after pop_back, which only shortens the list of views.
    FindIn(root, parts)->RemoveSubkey(leaf);
    SaveRegistry();
    return Result(ERROR_SUCCESS);
}

LONG RegEnumValueA(HKEY key, DWORD index, std::string* name, DWORD* type, std::vector<BYTE>* data)
{
    if (const DWORD failure = InjectedFailure("RegEnumValue"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    const RegistryKey* owner = HandleKey(key);
    if (!owner)
        return Result(ERROR_KEY_DELETED);
    // Indexes follow the order in which values were added. After a deletion the next value moves
    // into the freed index, so a loop that deletes must not advance past it.
    if (index >= owner->Values().size())
        return Result(ERROR_NO_MORE_ITEMS);
    const RegistryValue& value = owner->Values()[index];
    if (name)
        *name = value.name;
    if (type)
        *type = value.type;
    if (data)
        *data = value.data;
    return Result(ERROR_SUCCESS);
}

LONG RegEnumKeyExA(HKEY key, DWORD index, std::string* name)
{
    if (const DWORD failure = InjectedFailure("RegEnumKeyEx"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    const RegistryKey* owner = HandleKey(key);
    if (!owner)
        return Result(ERROR_KEY_DELETED);
    // Subkeys are counted like values: the caller raises index from 0 until ERROR_NO_MORE_ITEMS.
    if (index >= owner->Subkeys().size())
        return Result(ERROR_NO_MORE_ITEMS);
    if (name)
        *name = owner->Subkeys()[index]->Name();
    return Result(ERROR_SUCCESS);
}

LONG RegFlushKey(HKEY key)
{
    if (const DWORD failure = InjectedFailure("RegFlushKey"))
        return Result(failure);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    // Every change is on disk already.
    return Result(HandleKey(key) ? ERROR_SUCCESS : ERROR_KEY_DELETED);
}

LONG RegCloseKey(HKEY key)
{
    if (const DWORD failure = InjectedFailure("RegCloseKey"))
        return Result(failure);
    // The root handle is not in openHandles, so it is answered before the lookup and stays usable
    // after any number of closes.
    if (key == &rootHandle)
        return Result(ERROR_SUCCESS);
    if (!ValidHandle(key))
        return Result(ERROR_INVALID_HANDLE);
    // Frees the handle only; the key and its values stay in the tree.
    openHandles.erase(key);
    return Result(ERROR_SUCCESS);
}

}  // namespace winsim
