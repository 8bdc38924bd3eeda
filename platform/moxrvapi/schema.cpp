// schema.cpp - the schema text format (docs/schema.md) and its loading.
//
//   # comment
//   class Router : ManagedObject
//       clp vendor      string(64) = "Acme"
//       ilp ip_address  string(15) required
//       ilp port_count  long = 24
//   end
//
// The whole text is parsed first (a syntax error creates nothing); then
// each class is created in file order, each in its own transaction.
#include <cerrno>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <sstream>

#include "classes.h"
#include "handles.h"
#include "returncodes.h"
#include "store.h"

namespace moxrv {

namespace {

// Upper bound of 16 MiB (16 << 20 = 16777216 bytes) on a schema file's text. Schema_LoadFile
// refuses the file once the text read so far passes it.
constexpr size_t kSchemaFileMax = 16u << 20;

// One parsed class block: the line of its "class" header (used in load errors), its name and
// superclass as written, and its clp and ilp records in file order, ready to hand to
// CreateClassFrom.
struct ClassSpec {
    int line = 0;
    std::string name, super;
    std::vector<ClassPropertyRecord> clps;
    std::vector<InstancePropertyRecord> ilps;
};

// A parse failure: the return code Schema_LoadText gives back, and the reason it reports after a
// "line N: " prefix.
struct ParseError {
    int32_t code;
    std::string reason;
};

// Splits a line into words; a double-quoted string (with \" \\ \n \t
// escapes) is one word, kept with a leading '"' to tell it from a bare word.
bool Tokenize(const std::string &line, std::vector<std::string> &words, std::string &why) {
    size_t i = 0;
    while (i < line.size()) {
        char c = line[i];
        if (c == ' ' || c == '\t' || c == '\r') {
            ++i;
        } else if (c == '#') {
            break;
        } else if (c == '"') {
            std::string w = "\"";
            ++i;
            bool closed = false;
            while (i < line.size()) {
                char d = line[i++];
                if (d == '"') {
                    closed = true;
                    break;
                }
                if (d == '\\' && i < line.size()) {
                    char e = line[i++];
                    // 'n' and 't' become newline and tab, and '"' and '\\' stand for themselves;
                    // any other escaped character is refused below. A backslash as the last
                    // character of the line is kept as a plain backslash, and the string then
                    // fails as unterminated.
                    d = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                    if (e != 'n' && e != 't' && e != '"' && e != '\\') {
                        why = "unknown escape \\" + std::string(1, e);
                        return false;
                    }
                }
                w += d;
            }
            if (!closed) {
                why = "unterminated string";
                return false;
            }
            words.push_back(std::move(w));
        } else if (c == ':' || c == '=') {
            words.emplace_back(1, c);
            ++i;
        } else {
            size_t j = i;
            // A bare word ends at a blank, '#', '"', ':' or '=', so "long=24" splits into "long",
            // "=" and "24".
            while (j < line.size() && line[j] != ' ' && line[j] != '\t' && line[j] != '\r' && line[j] != '#' &&
                   line[j] != '"' && line[j] != ':' && line[j] != '=')
                ++j;
            words.push_back(line.substr(i, j - i));
            i = j;
        }
    }
    return true;
}

// "string(64)" -> type 0, length 64.
bool ParseType(const std::string &word, int32_t &type, int32_t &length, ParseError &err) {
    // With no parenthesis the whole word is the type name, and length stays 0 until a sized type
    // or FixedSize sets it.
    std::string base = word;
    length = 0;
    size_t open = word.find('(');
    if (open != std::string::npos) {
        if (word.back() != ')') {
            err = {ZELRV_RC_INVALID_VALUE, "bad type \"" + word + "\""};
            return false;
        }
        base = word.substr(0, open);
        // For "string(64)", open is 6 and the digits are the two characters between the
        // parentheses, "64". "string()" leaves no digits and fails below as a bad length.
        std::string digits = word.substr(open + 1, word.size() - open - 2);
        char *end = nullptr;
        errno = 0;
        long n = std::strtol(digits.c_str(), &end, 10);
        // The length must be a whole positive decimal number, so "0", "-3", "12x" and values that
        // overflow long all give ZELRV_RC_INVALID_LENGTH.
        if (digits.empty() || *end != '\0' || errno != 0 || n <= 0) {
            err = {ZELRV_RC_INVALID_LENGTH, "bad length in \"" + word + "\""};
            return false;
        }
        if (n > ZELRV_DATA_MAX) {
            err = {ZELRV_RC_TOO_LONG, "length over " + std::to_string(ZELRV_DATA_MAX) + " in \"" + word + "\""};
            return false;
        }
        length = static_cast<int32_t>(n);
    }
    struct Named {
        const char *name;
        int32_t type;
        bool sized;
    };
    static const Named kTypes[] = {{"string", ZELRV_TYPE_STRING, true},  {"text", ZELRV_TYPE_TEXT, true},
                                   {"long", ZELRV_TYPE_LONG, false},     {"flag", ZELRV_TYPE_FLAG, false},
                                   {"double", ZELRV_TYPE_DOUBLE, false}, {"uuid", ZELRV_TYPE_UUID, false},
                                   {"char", ZELRV_TYPE_CHAR, false},     {"binary", ZELRV_TYPE_BINARY, true}};
    for (const Named &t : kTypes) {
        if (base != t.name) continue;
        // The sized types (string, text, binary) must carry a length and the others must not, so
        // both "long(4)" and a bare "string" fail.
        if (t.sized != (open != std::string::npos)) {
            err = {ZELRV_RC_INVALID_LENGTH,
                   t.sized ? "type \"" + base + "\" needs a length" : "type \"" + base + "\" takes no length"};
            return false;
        }
        type = t.type;
        // Unsized types take their length from FixedSize, except char, which gets one.
        if (!t.sized) length = t.type == ZELRV_TYPE_CHAR ? 1 : FixedSize(t.type);
        return true;
    }
    err = {ZELRV_RC_DATATYPE_INVALID, "unknown type \"" + base + "\""};
    return false;
}

// Value of a hexadecimal digit in either case, or -1 for any other character.
int HexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// Turns a value word into the raw form of `type`.
bool ParseValue(const std::string &word, int32_t type, int32_t length, std::string &raw, ParseError &err) {
    // The leading '"' that Tokenize left on a quoted word is stripped, so "abc" quoted and abc
    // bare give the same text. Quoting matters only for values holding blanks, '#', ':' or '='.
    bool quoted = !word.empty() && word[0] == '"';
    std::string text = quoted ? word.substr(1) : word;
    auto bad = [&](const char *what) {
        err = {ZELRV_RC_INVALID_VALUE, std::string("bad ") + what + " value \"" + text + "\""};
        return false;
    };
    switch (FamilyOf(type)) {
    case Family::Text:
        // Text is measured in bytes against the declared length, so string(4) accepts "abcd" and
        // refuses "abcde".
        if (text.size() > static_cast<size_t>(length)) {
            err = {ZELRV_RC_TOO_LONG, "value longer than " + std::to_string(length) + " characters"};
            return false;
        }
        if (text.find('\0') != std::string::npos) return bad("text");
        raw = text;
        return true;
    case Family::Integer: {
        char *end = nullptr;
        errno = 0;
        long long n = std::strtoll(text.c_str(), &end, 10);
        // Only a complete decimal number in the int32 range passes, so "2147483648" and "12abc"
        // are refused. The four bytes are stored in the machine's own byte order.
        if (text.empty() || *end != '\0' || errno != 0 || n < INT32_MIN || n > INT32_MAX) return bad("integer");
        int32_t v = static_cast<int32_t>(n);
        raw.assign(reinterpret_cast<const char *>(&v), sizeof v);
        return true;
    }
    case Family::Double: {
        char *end = nullptr;
        double d = std::strtod(text.c_str(), &end);
        // The whole word must parse as a number, and NaN is refused.
        if (text.empty() || *end != '\0' || std::isnan(d)) return bad("double");
        raw.assign(reinterpret_cast<const char *>(&d), sizeof d);
        return true;
    }
    case Family::Uuid: {
        raw.assign(16, '\0');
        // The word 0 keeps the 16 bytes zeroed just above.
        if (text == "0") return true;
        static const int kDash[] = {8, 13, 18, 23};
        // Any other uuid is 36 characters: hex pairs with dashes at 8, 13, 18 and 23. For example,
        // "01234567-89ab-cdef-0123-456789abcdef" gives 16 bytes in the order written. Each group
        // has an even count of digits, so a pair never straddles a dash.
        if (text.size() != 36) return bad("uuid");
        size_t out = 0;
        for (size_t i = 0; i < 36;) {
            if (static_cast<int>(i) == kDash[0] || static_cast<int>(i) == kDash[1] || static_cast<int>(i) == kDash[2] ||
                static_cast<int>(i) == kDash[3]) {
                if (text[i] != '-') return bad("uuid");
                ++i;
                continue;
            }
            int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) return bad("uuid");
            raw[out++] = static_cast<char>(hi * 16 + lo);
            i += 2;
        }
        return true;
    }
    case Family::Binary: {
        // A binary value is "0x" followed by an even count of hex digits, so 0x0aff gives the two
        // bytes 0a and ff, and "0x" alone gives an empty value.
        if (text.size() < 2 || text[0] != '0' || (text[1] != 'x' && text[1] != 'X') || text.size() % 2 != 0)
            return bad("binary");
        raw.clear();
        for (size_t i = 2; i < text.size(); i += 2) {
            int hi = HexDigit(text[i]), lo = HexDigit(text[i + 1]);
            if (hi < 0 || lo < 0) return bad("binary");
            raw += static_cast<char>(hi * 16 + lo);
        }
        // The limit counts decoded bytes, so binary(2) accepts 0x0aff and refuses 0x0aff01.
        if (raw.size() > static_cast<size_t>(length)) {
            err = {ZELRV_RC_TOO_LONG, "value longer than " + std::to_string(length) + " bytes"};
            return false;
        }
        return true;
    }
    case Family::Invalid: break;
    }
    // A type with no value family falls through to a generic bad-value error.
    return bad("");
}

template <class Record>
void FillRecord(Record &r, const std::string &name, int32_t type, int32_t length, const std::string *raw) {
    // The record is zeroed first, so the unused bytes of name and value are zero, and marker is
    // set to 1 on each record built here.
    std::memset(&r, 0, sizeof r);
    r.marker = 1;
    CopyOut(r.name, sizeof r.name, name);
    r.type = type;
    r.length = length;
    // A property with no default passes FillData an empty view.
    FillData(&r.value, type, raw != nullptr ? std::string_view(*raw) : std::string_view());
}

// Parses one property line: (clp|ilp) name type [required] [= value].
bool ParseProperty(const std::vector<std::string> &w, ClassSpec &spec, ParseError &err) {
    // Parse hands over only lines starting with "clp" or "ilp", so any line that is not "ilp" is a
    // clp.
    bool is_ilp = w[0] == "ilp";
    if (w.size() < 3) {
        err = {ZELRV_RC_INVALID_VALUE, "expected \"" + w[0] + " NAME TYPE\""};
        return false;
    }
    int32_t rc = CheckPropertyName(w[1]);
    if (rc != ZELRV_RC_OK) {
        err = {rc, "bad property name \"" + w[1] + "\""};
        return false;
    }
    int32_t type = 0, length = 0;
    if (!ParseType(w[2], type, length, err)) return false;
    size_t i = 3;
    bool required = false;
    // "required" is allowed only straight after the type and only on an ilp line.
    if (i < w.size() && w[i] == "required") {
        if (!is_ilp) {
            err = {ZELRV_RC_INVALID_VALUE, "\"required\" applies to ilp lines only"};
            return false;
        }
        required = true;
        ++i;
    }
    std::string raw;
    bool has_value = false;
    if (i < w.size()) {
        // A default must be exactly the last two words, "=" and the value, so "= 1 2", or
        // "required" placed after the value, fails.
        if (w[i] != "=" || i + 2 != w.size()) {
            err = {ZELRV_RC_INVALID_VALUE, "expected \"= VALUE\" at the end of the line"};
            return false;
        }
        if (!ParseValue(w[i + 1], type, length, raw, err)) return false;
        has_value = true;
    }
    // The limit is checked before the record is added, so a class already holding
    // kMaxInstanceProperties ilps refuses the next one. Clp lines have no count check here.
    if (is_ilp && spec.ilps.size() >= kMaxInstanceProperties) {
        err = {ZELRV_RC_TOO_LONG, TooManyIlpsText(spec.ilps.size() + 1) + " or more"};
        return false;
    }
    if (is_ilp) {
        InstancePropertyRecord r;
        FillRecord(r, w[1], type, length, has_value ? &raw : nullptr);
        r.required = required ? 1 : 0;
        spec.ilps.push_back(r);
    } else {
        ClassPropertyRecord r;
        FillRecord(r, w[1], type, length, has_value ? &raw : nullptr);
        spec.clps.push_back(r);
    }
    return true;
}

bool Parse(const char *text, std::vector<ClassSpec> &classes, int &line_no, ParseError &err) {
    // getline splits on '\n' only, and Tokenize skips the '\r' left over from CRLF lines.
    std::istringstream in(text);
    std::string line;
    // open points into classes. It is set only right after emplace_back and cleared by "end", and
    // emplace_back runs only while open is null, so the vector never grows while open points into
    // it.
    ClassSpec *open = nullptr;
    line_no = 0;
    while (std::getline(in, line)) {
        ++line_no;
        std::vector<std::string> w;
        std::string why;
        if (!Tokenize(line, w, why)) {
            err = {ZELRV_RC_INVALID_VALUE, why};
            return false;
        }
        // Blank and comment-only lines are skipped but still counted, so error line numbers match
        // the file.
        if (w.empty()) continue;
        if (w[0] == "class") {
            if (open != nullptr) {
                err = {ZELRV_RC_INVALID_VALUE, "class \"" + open->name + "\" has no \"end\""};
                return false;
            }
            // The header must be exactly "class NAME : SUPER". The superclass word is not checked
            // here.
            if (w.size() != 4 || w[2] != ":") {
                err = {ZELRV_RC_INVALID_VALUE, "expected \"class NAME : SUPERCLASS\""};
                return false;
            }
            int32_t rc = CheckClassName(w[1].c_str());
            if (rc != ZELRV_RC_OK) {
                err = {rc, "bad class name \"" + w[1] + "\""};
                return false;
            }
            classes.emplace_back();
            open = &classes.back();
            open->line = line_no;
            open->name = w[1];
            open->super = w[3];
        } else if (w[0] == "clp" || w[0] == "ilp") {
            if (open == nullptr) {
                err = {ZELRV_RC_INVALID_VALUE, "\"" + w[0] + "\" outside a class"};
                return false;
            }
            if (!ParseProperty(w, *open, err)) return false;
        } else if (w[0] == "end" && w.size() == 1) {
            if (open == nullptr) {
                err = {ZELRV_RC_INVALID_VALUE, "\"end\" without \"class\""};
                return false;
            }
            open = nullptr;
        } else {
            err = {ZELRV_RC_INVALID_VALUE, "unknown line starting \"" + w[0] + "\""};
            return false;
        }
    }
    if (open != nullptr) {
        // A class still open at the end of the text is reported at its header line, not at the
        // last line.
        line_no = open->line;
        err = {ZELRV_RC_INVALID_VALUE, "class \"" + open->name + "\" has no \"end\""};
        return false;
    }
    return true;
}

// The message reaches the caller only through a non-null buffer with a positive size; otherwise it
// is dropped.
void Report(char *error, int32_t size, const std::string &text) {
    if (error != nullptr && size > 0) CopyOut(error, static_cast<size_t>(size), text);
}

}  // namespace

int32_t Schema_LoadText(ZELRV_Repository *repository, const char *text, char *error, int32_t size) {
    // Cleared first, so a successful call, or a failure that reports nothing, leaves an empty
    // message rather than stale text.
    Report(error, size, "");
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (text == nullptr) return ZELRV_RC_INVALID_POINTER;
    std::vector<ClassSpec> classes;
    int line = 0;
    ParseError err{0, ""};
    if (!Parse(text, classes, line, err)) {
        Report(error, size, "line " + std::to_string(line) + ": " + err.reason);
        return err.code;
    }
    // Loading stops at the first class that fails, and this function does not undo the classes
    // created before it.
    for (const ClassSpec &spec : classes) {
        ZELRV_ClassPropertyList clps;
        // Each list is a copy of the spec's records, with capacity equal to the item count.
        clps.items = spec.clps;
        clps.capacity = clps.items.size();
        ZELRV_InstancePropertyList ilps;
        ilps.items = spec.ilps;
        ilps.capacity = ilps.items.size();
        // The last database error is cleared before each creation, so the reason read after a
        // failure belongs to this class.
        repository->db->SetError({}, 0);
        int32_t rc = CreateClassFrom(*repository, spec.name, spec.super, clps, &ilps);
        if (rc != ZELRV_RC_OK) {
            // A refusal that kept its own reason says it (the class is too large).
            const std::string &reason = repository->db->LastErrorText();
            Report(error, size,
                   "line " + std::to_string(spec.line) + ": class " + spec.name + ": " + ReturnCodeText(rc) +
                       (rc == ZELRV_RC_TOO_LONG && !reason.empty() ? ": " + reason : ""));
            return rc;
        }
    }
    return ZELRV_RC_OK;
}

int32_t Schema_LoadFile(ZELRV_Repository *repository, const char *path, char *error, int32_t size) {
    Report(error, size, "");
    if (!Valid(repository)) return ZELRV_RC_INVALID_REPOSITORY;
    if (path == nullptr) return ZELRV_RC_INVALID_POINTER;
    // Binary mode passes the bytes to the parser unchanged.
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        Report(error, size, std::string(path) + ": " + std::strerror(errno));
        return ZELRV_RC_SYSTEM_ERROR;
    }
    std::string text;
    char buf[65536];
    // The short final chunk is also appended: read fails at end of file, but gcount still holds
    // the bytes it read.
    while (in.read(buf, sizeof buf) || in.gcount() > 0) {
        text.append(buf, static_cast<size_t>(in.gcount()));
        // Checked after each 64 KiB chunk, so the refusal comes as soon as the text passes the
        // limit, with at most one chunk held beyond it.
        if (text.size() > kSchemaFileMax) {
            Report(error, size, std::string(path) + ": file too large");
            return ZELRV_RC_TOO_LONG;
        }
    }
    if (in.bad()) {
        Report(error, size, std::string(path) + ": read error");
        return ZELRV_RC_SYSTEM_ERROR;
    }
    // Schema_LoadText takes a C string, which would end at the first NUL byte, so a file
    // containing one is refused instead of being cut short.
    if (text.find('\0') != std::string::npos) {
        Report(error, size, std::string(path) + ": not a text file");
        return ZELRV_RC_INVALID_VALUE;
    }
    return Schema_LoadText(repository, text.c_str(), error, size);
}

}  // namespace moxrv
