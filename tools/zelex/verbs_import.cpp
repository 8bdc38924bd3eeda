// verbs_import.cpp - restoring what export wrote:
//
//   zelex import (FILE | -) [--on-existing fail|skip|update] [--batch N]
//
// The file is read a line at a time (docs/export.md): the header first,
// then class and object lines in any order that names a class before its
// objects and subclasses, then the end line.  Missing classes are created,
// existing ones must have the same definition.  Objects are created with
// every property as given, UUIDs and dates included (the connection keeps
// given dates, ZELRV_Repository_KeepGivenDates).
//
// Everything happens in one batch of the store (ZELRV_Repository_BeginBatch):
// the first bad line rolls the whole import back.  With --batch N the batch
// is committed every N objects and a new one begun; a failure then reports
// the lines committed, and a run with --on-existing skip passes over the
// objects they made.  Memory does not grow with the file, but for a set of
// 8-byte fingerprints that finds a key given twice in the file.
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "json_values.h"
#include "output.h"
#include "progress.h"
#include "transfer.h"
#include "verb.h"

namespace zelex_tool {
namespace {

// The longest line read: far above any line a repository can give (a
// class of 1,500 properties of 280 bytes each written out), far below
// what would strain memory.
constexpr std::size_t kMaxLine = 16u << 20;

// Reads a file a line at a time through a buffer of its own.
class LineReader {
public:
    // kLine is a line (the last one may lack its newline), kEnd means no bytes of a line were
    // left, kTooLong means the line would pass kMaxLine, and kError means read failed with errno
    // set.
    enum class Result { kLine, kEnd, kTooLong, kError };

    // The 1 MiB buffer only holds raw bytes; a longer line is put together in the caller's string
    // over several reads, up to kMaxLine.
    explicit LineReader(int fd) : fd_(fd), buffer_(1 << 20) {}

    // The next line, without its newline, into *line.
    Result Next(std::string *line) {
        // The string is reused across calls, so it is cleared first; any partial result left by
        // kTooLong or kError is not carried on.
        line->clear();
        for (;;) {
            // The buffer is refilled only once every byte in it has been handed out, so start_ and
            // end_ always bound the unread part.
            if (start_ == end_) {
                // What is there: a line that arrives through a pipe is
                // read at once, not when a whole buffer is full.
                start_ = 0;
                const ssize_t got = read(fd_, buffer_.data(), buffer_.size());
                if (got < 0 && errno == EINTR) continue;
                end_ = got > 0 ? static_cast<std::size_t>(got) : 0;
                if (end_ == 0) {
                    if (got < 0) return Result::kError;
                    // At end of input, a last line without a newline is still returned as kLine
                    // and partial_ is cleared, so the next call gives kEnd; kEnd comes only when
                    // nothing of a line was read.
                    return line->empty() && !partial_ ? Result::kEnd : (partial_ = false, Result::kLine);
                }
            }
            const char *from = buffer_.data() + start_;
            const void *newline = std::memchr(from, '\n', end_ - start_);
            // n counts the bytes before the newline, or all unread bytes when this buffer holds
            // none.
            const std::size_t n = newline != nullptr ? static_cast<const char *>(newline) - from : end_ - start_;
            // Checked before appending, so the string never grows past kMaxLine; a 20 MiB line is
            // refused once the first 16 MiB have been gathered.
            if (line->size() + n > kMaxLine) return Result::kTooLong;
            line->append(from, n);
            start_ += n;
            // consumed_ counts every byte, newlines included, so progress can compare it with the
            // file's size.
            consumed_ += n;
            if (newline != nullptr) {
                ++start_;
                ++consumed_;
                partial_ = false;
                return Result::kLine;
            }
            // No newline is in this buffer: the line goes on in the next read, and partial_
            // records that it has begun.
            partial_ = true;
        }
    }

    uint64_t consumed() const { return consumed_; }

private:
    int fd_;
    std::vector<char> buffer_;
    std::size_t start_ = 0, end_ = 0;
    uint64_t consumed_ = 0;
    bool partial_ = false;  // a line has begun and not ended
};

// A set of 64-bit fingerprints (open addressing; 0 is stored apart).
class FingerprintSet {
public:
    // Adds `print`; false when it was there already.
    bool Insert(uint64_t print) {
        // Zero marks an empty slot in slots_, so it is tracked by a flag; exchange returns the old
        // flag, so only the first Insert of zero returns true.
        if (print == 0) return !std::exchange(has_zero_, true);
        // The load stays at or below one half, which keeps probe runs short and ensures the probe
        // below reaches an empty slot. The first Insert finds slots_ empty and grows it to 1024.
        if (2 * (size_ + 1) > slots_.size()) Grow();
        const std::size_t mask = slots_.size() - 1;
        // Linear probing starts at the low bits of the print, because the size is always a power
        // of two (1024, then doubling). With 1024 slots, 0x12345 starts at slot 0x345, steps
        // forward, and wraps from 1023 to 0.
        for (std::size_t i = print & mask;; i = (i + 1) & mask) {
            if (slots_[i] == print) return false;
            if (slots_[i] == 0) {
                slots_[i] = print;
                ++size_;
                return true;
            }
        }
    }

private:
    void Grow() {
        // The old slots are moved out and every nonzero print is inserted again at its place in
        // the larger table.
        std::vector<uint64_t> old = std::move(slots_);
        slots_.assign(std::max<std::size_t>(1024, old.size() * 2), 0);
        // size_ is reset because each Insert below counts again. The doubled table is at most a
        // quarter full, so these Inserts never call Grow.
        size_ = 0;
        for (uint64_t print : old)
            if (print != 0) Insert(print);
    }
    std::vector<uint64_t> slots_;
    std::size_t size_ = 0;
    bool has_zero_ = false;
};

// FNV-1a, continued from `hash`.
uint64_t Fingerprint(const void *bytes, std::size_t n, uint64_t hash = 14695981039346656037ull) {
    const auto *p = static_cast<const unsigned char *>(bytes);
    // FNV-1a step: each byte is xored in, then the hash is multiplied by the 64-bit FNV prime,
    // wrapping modulo 2^64. Passing an earlier result as `hash` lets two fields hash as one
    // stream.
    for (std::size_t i = 0; i < n; ++i) hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// "YYYY-MM-DD HH:MM:SS", the store's dates.
bool IsDate(const ZELData &value) {
    // 'd' marks a place that must hold a digit, and every other place must hold that exact
    // character. Only the form is checked, so a month of 13 passes.
    static const char kForm[] = "dddd-dd-dd dd:dd:dd";
    if (value.length != 19) return false;
    for (int i = 0; i < 19; ++i) {
        const char c = static_cast<char>(value.data[i]);
        if (kForm[i] == 'd' ? (c < '0' || c > '9') : c != kForm[i]) return false;
    }
    return true;
}

// Only the length and the bytes are compared, not the type; two empty values are equal.
bool SameValue(const ZELData &a, const ZELData &b) {
    return a.length == b.length && std::memcmp(a.data, b.data, static_cast<std::size_t>(a.length)) == 0;
}

// A property list released on destruction.
struct PropertyList {
    // Copying is deleted so that exactly one owner frees the list.
    ZELRV_PropertyList *list = nullptr;
    PropertyList() = default;
    PropertyList(const PropertyList &) = delete;
    PropertyList &operator=(const PropertyList &) = delete;
    ~PropertyList() { ZELRV_PropertyList_Free(&list); }
};

// What the import knows of a class whose objects it reads.
struct ClassState {
    // The ILPs are kept in the repository's order; index and key refer to places in this vector.
    std::vector<PropertyDef> ilps;
    std::unordered_map<std::string, std::size_t> index;  // ILP name -> place in ilps
    // When this equals ilps.size(), the class has no key property, and its objects are refused.
    std::size_t key = 0;                                 // the key property's place
    // This is read once, when the class is first met. Objects the import creates later do not
    // change it, so a class that started empty needs no repository lookup for new keys.
    bool had_objects = false;                            // objects existed when the import met the class
};

enum class OnExisting { kFail, kSkip, kUpdate };

class Importer {
public:
    Importer(const Call &call, OnExisting on_existing, uint64_t batch)
        : call_(call), repo_(call.repository), on_existing_(on_existing), batch_(batch) {}

    // Runs the import of `in` (`size` bytes, 0 unknown).  Returns the exit code.
    int Run(std::FILE *in, uint64_t size, const std::string &name);

private:
    // Each returns "" or the line's problem.
    std::string Header(const std::string &text);
    std::string Line(const std::string &text);
    std::string ClassLine(const Json &line);
    std::string ObjectLine(const Json &line);
    std::string EndLine(const Json &line);
    std::string StoreProblem(int32_t rc, const std::string &what);
    std::string Commit();

    int32_t LoadState(const std::string &cls, ClassState **state);

    const Call &call_;
    ZELRV_Repository *repo_;
    OnExisting on_existing_;
    // This counts object lines that reached a store write or a skip, not lines read, between
    // commits.
    uint64_t batch_;  // objects a batch (0: all in one)
    // This is true while a store batch is open; Run rolls back that batch on failure only when
    // this is set.
    bool in_batch_ = false;
    bool ended_ = false;

    // This is 1-based and raised before a line is handled, so every error names the line that
    // caused it.
    uint64_t line_ = 0;            // the line being read
    // Together with committed_objects_, this is printed on failure so that a rerun with
    // --on-existing skip can pass over what was kept.
    uint64_t committed_line_ = 0;  // the last line whose work is committed
    uint64_t committed_objects_ = 0;
    uint64_t class_lines_ = 0, object_lines_ = 0, since_commit_ = 0;
    uint64_t classes_created_ = 0, created_ = 0, updated_ = 0, skipped_ = 0, unchanged_ = 0;
    std::unordered_map<std::string, std::unique_ptr<ClassState>> classes_;
    // This holds one fingerprint per object line, made from the class name followed by the key
    // bytes. The same key in two classes therefore gives different prints.
    FingerprintSet seen_;
};

// The store's own SQL text is added only for the three codes that come from the database layer;
// other codes give just their text.
std::string Importer::StoreProblem(int32_t rc, const std::string &what) {
    std::string text = "error " + std::to_string(rc) + ": " + ZELRV_ReturnCode_Text(rc);
    char native[512] = "";
    if (rc == ZELRV_RC_SYSTEM_ERROR || rc == ZELRV_RC_OPERATION_FAILED || rc == ZELRV_RC_DATABASE) {
        ZELRV_Repository_GetSQLError(repo_, native, sizeof native, nullptr);
        if (native[0] != '\0') text += " (" + std::string(native) + ")";
    }
    return text + ": " + what;
}

std::string Importer::Header(const std::string &text) {
    // The third argument false makes parse return a discarded value instead of throwing, which
    // is_discarded checks.
    const Json header = Json::parse(text, nullptr, false);
    if (header.is_discarded() || !header.is_object() || header.value("kind", Json()) != "header" ||
        header.value("format", Json()) != kExportFormat)
        return "not a zelex export: the first line is not {\"kind\":\"header\",\"format\":\"zelex export\",...}";
    // The version is checked apart from the format, so an export in another version gets its own
    // message with the version it gives.
    if (header.value("version", Json()) != kExportVersion)
        return "format version " + header.value("version", Json()).dump() + " is not known (this zelex reads " +
               std::to_string(kExportVersion) + ")";
    return {};
}

std::string Importer::Line(const std::string &text) {
    // NUL bytes are caught before parsing, so the message can give their column.
    if (const std::size_t nul = text.find('\0'); nul != std::string::npos)
        return "a NUL byte at column " + std::to_string(nul + 1);
    // EndLine sets ended_; any line after it, even a valid one, is refused.
    if (ended_) return "a line after the end line";
    Json line;
    try {
        line = Json::parse(text);
    } catch (const Json::parse_error &e) {
        std::string what = e.what();
        // This removes the library's bracketed exception id and keeps only the position and the
        // reason.
        if (const std::size_t cut = what.find("] "); cut != std::string::npos) what = what.substr(cut + 2);
        return "malformed JSON: " + what;
    }
    if (!line.is_object() || !line.contains("kind") || !line["kind"].is_string())
        return "not a line of an export: a JSON object with a \"kind\" is expected";
    const std::string &kind = line["kind"].get_ref<const std::string &>();
    if (kind == "object") return ObjectLine(line);
    if (kind == "class") return ClassLine(line);
    if (kind == "end") return EndLine(line);
    if (kind == "header") return "a second header line";
    return "unknown kind of line \"" + kind + "\"";
}

// ---- Classes -----------------------------------------------------------------

// The definition a class line gives, or the problem.
std::string ReadDefinition(const Json &line, ClassDefinition *out) {
    // This yields false when the key is absent or not a string, which the callers turn into a
    // "needs" message.
    auto text = [&line](const char *key, std::string *value) {
        if (!line.contains(key) || !line[key].is_string()) return false;
        *value = line[key].get<std::string>();
        return true;
    };
    if (!text("name", &out->name) || out->name.empty()) return "a class line needs a \"name\"";
    if (!text("superclass", &out->superclass) || out->superclass.empty())
        return "class " + out->name + ": a class line needs a \"superclass\"";
    // CLPs and ILPs share one parser. Only ILPs need "required", and their value is read from
    // "default", while a CLP's is read from "value".
    for (const char *list : {"clps", "ilps"}) {
        if (!line.contains(list) || !line[list].is_array())
            return "class " + out->name + ": \"" + list + "\" must be an array";
        const bool ilps = std::strcmp(list, "ilps") == 0;
        for (const Json &item : line[list]) {
            PropertyDef def;
            if (!item.is_object() || !item.contains("name") || !item["name"].is_string() || !item.contains("type") ||
                !item["type"].is_string() || !item.contains("length") || !item["length"].is_number_integer() ||
                (ilps && (!item.contains("required") || !item["required"].is_boolean())))
                return "class " + out->name + ": each of \"" + list + "\" needs name, type, length" +
                       (ilps ? ", required" : "");
            def.name = item["name"].get<std::string>();
            def.length = item["length"].get<int32_t>();
            // This stays -1 unless the type text matches the name of one of the eight types
            // listed.
            def.type = -1;
            for (int32_t type : {ZELRV_TYPE_STRING, ZELRV_TYPE_LONG, ZELRV_TYPE_DOUBLE, ZELRV_TYPE_UUID,
                                 ZELRV_TYPE_FLAG, ZELRV_TYPE_TEXT, ZELRV_TYPE_CHAR, ZELRV_TYPE_BINARY})
                if (item["type"] == TypeName(type)) def.type = type;
            if (def.type < 0) return "class " + out->name + ": " + def.name + ": unknown type " + item["type"].dump();
            def.required = ilps && item["required"].get<bool>();
            const Json value = item.value(ilps ? "default" : "value", Json());
            PropertyDef checked = def;
            // The check uses a length of at least 1, so a fixed-size type declared with length 0
            // still parses its value. def keeps the given length for comparison with the
            // repository.
            checked.length = std::max(def.length, 1);  // a fixed-size type declared with length 0
            if (const std::string problem = ParseJsonValue(checked, value, &def.value); !problem.empty())
                return "class " + out->name + ": " + def.name + ": " + problem;
            (ilps ? out->ilps : out->clps).push_back(std::move(def));
        }
    }
    return {};
}

// How two definitions of one class differ ("" when they do not).
std::string Difference(const ClassDefinition &file, const ClassDefinition &repository) {
    // Only the first difference is reported: the superclass, then ILPs, then CLPs. Properties are
    // compared by place, so the same properties in another order differ.
    if (file.superclass != repository.superclass)
        return "superclass " + file.superclass + " here, " + repository.superclass + " in the repository";
    for (const bool ilps : {true, false}) {
        const std::vector<PropertyDef> &a = ilps ? file.ilps : file.clps;
        const std::vector<PropertyDef> &b = ilps ? repository.ilps : repository.clps;
        const std::string kind = ilps ? "ILP" : "CLP";
        for (std::size_t i = 0; i < std::max(a.size(), b.size()); ++i) {
            if (i >= a.size()) return kind + " " + b[i].name + " is in the repository only";
            if (i >= b.size()) return kind + " " + a[i].name + " is in the file only";
            const PropertyDef &x = a[i], &y = b[i];
            if (x.name != y.name)
                return kind + " " + std::to_string(i + 1) + " is " + x.name + " here, " + y.name + " in the repository";
            auto differs = [&](const std::string &what, const std::string &here, const std::string &there) {
                return kind + " " + x.name + ": " + what + " " + here + " here, " + there + " in the repository";
            };
            if (x.type != y.type) return differs("type", TypeName(x.type), TypeName(y.type));
            if (x.length != y.length) return differs("length", std::to_string(x.length), std::to_string(y.length));
            if (x.required != y.required)
                return differs("required", x.required ? "yes" : "no", y.required ? "yes" : "no");
            // Values are compared byte for byte, after ParseJsonValue has turned them into the
            // store's form.
            if (!SameValue(x.value, y.value))
                return differs(ilps ? "default" : "value", JsonValue(x.value, x.type).dump(),
                               JsonValue(y.value, y.type).dump());
        }
    }
    return {};
}

std::string Importer::ClassLine(const Json &line) {
    // This is counted before any check, so a failing line still counts toward the end line's
    // total.
    ++class_lines_;
    ClassDefinition wanted;
    if (std::string problem = ReadDefinition(line, &wanted); !problem.empty()) return problem;
    if (IsSystemClass(wanted.name)) return "class " + wanted.name + " is a system class: every repository has it";
    ClassDefinition have;
    int32_t rc = LoadClassDefinition(repo_, wanted.name, &have);
    // The class exists: a matching definition is accepted as it is and counts as neither created
    // nor changed.
    if (rc == 0) {
        const std::string difference = Difference(wanted, have);
        if (difference.empty()) return {};
        return "class " + wanted.name + " exists with another definition: " + difference;
    }
    // Only INVALID_CLASS means the class is absent; any other code is a store failure.
    if (rc != ZELRV_RC_INVALID_CLASS) return StoreProblem(rc, wanted.name);

    // A new class: the superclass's ILPs come first, the rest are its own.
    ClassDefinition super;
    // The superclass must be in the repository, either from before the import or from an earlier
    // class line in this same batch.
    rc = LoadClassDefinition(repo_, wanted.superclass, &super);
    if (rc == ZELRV_RC_INVALID_CLASS)
        return "class " + wanted.name + ": its superclass " + wanted.superclass +
               " is neither in the repository nor "
               "on an earlier line";
    if (rc != 0) return StoreProblem(rc, wanted.superclass);
    // Suppose the superclass has ILPs uuid, name. The line's ILPs must then begin with uuid, name,
    // in that order; the ones after these are the new class's own.
    for (std::size_t i = 0; i < super.ilps.size(); ++i) {
        if (i >= wanted.ilps.size() || wanted.ilps[i].name != super.ilps[i].name)
            return "class " + wanted.name + ": its first ILPs must be the " + std::to_string(super.ilps.size()) +
                   " of " + wanted.superclass + ", in their order";
    }
    ZELRV_ClassPropertyList *clps = nullptr;
    ZELRV_InstancePropertyList *ilps = nullptr;
    // Each list gets one slot more than the properties. After a failed allocation, rc stays
    // nonzero, so the Add calls are skipped while both lists are still freed below.
    rc = ZELRV_ClassPropertyList_Allocate(&clps, static_cast<int32_t>(wanted.clps.size() + 1));
    if (rc == 0) rc = ZELRV_InstancePropertyList_Allocate(&ilps, static_cast<int32_t>(wanted.ilps.size() + 1));
    for (const PropertyDef &p : wanted.clps) {
        ClassPropertyRecord record{};
        record.marker = 1;
        std::snprintf(record.name, sizeof record.name, "%s", p.name.c_str());
        record.type = p.type;
        record.length = p.length;
        record.value = p.value;
        // The super_class_name CLP takes the line's superclass whatever value the line gives it.
        if (p.name == "super_class_name")
            ZELRV_Data_Set(&record.value, ZELRV_TYPE_STRING, static_cast<int32_t>(wanted.superclass.size()),
                           wanted.superclass.c_str());
        if (rc == 0) rc = ZELRV_ClassPropertyList_Add(clps, &record);
    }
    // Only the class's own ILPs are passed; the inherited ones come from the superclass when the
    // class is made.
    for (std::size_t i = super.ilps.size(); i < wanted.ilps.size(); ++i) {
        const PropertyDef &p = wanted.ilps[i];
        InstancePropertyRecord record{};
        record.marker = 1;
        std::snprintf(record.name, sizeof record.name, "%s", p.name.c_str());
        record.type = p.type;
        record.length = p.length;
        record.value = p.value;
        record.required = p.required ? 1 : 0;
        if (rc == 0) rc = ZELRV_InstancePropertyList_Add(ilps, &record);
    }
    if (rc == 0) rc = ZELRV_Class_Create(repo_, wanted.name.c_str(), clps, ilps);
    ZELRV_ClassPropertyList_Free(&clps);
    ZELRV_InstancePropertyList_Free(&ilps);
    if (rc != 0) return StoreProblem(rc, "class " + wanted.name);
    // What was made must be what the line describes (an inherited ILP
    // whose definition differs, a CLP the line leaves out).
    if ((rc = LoadClassDefinition(repo_, wanted.name, &have)) != 0) return StoreProblem(rc, wanted.name);
    // The class is read back and compared, so a class the store made differently from the line is
    // refused and, with the batch, rolled back.
    if (const std::string difference = Difference(wanted, have); !difference.empty())
        return "class " + wanted.name + " cannot be made as described: " + difference;
    ++classes_created_;
    return {};
}

// ---- Objects -----------------------------------------------------------------

int32_t Importer::LoadState(const std::string &cls, ClassState **state) {
    // try_emplace inserts an empty entry on first sight. It is erased on failure, so a later line
    // for the same class tries again and gets the same message.
    auto [it, added] = classes_.try_emplace(cls);
    if (added) {
        auto made = std::make_unique<ClassState>();
        int32_t rc = LoadIlps(repo_, cls, &made->ilps);
        // A class with no ILPs is treated as unknown.
        if (rc == 0 && made->ilps.empty()) rc = ZELRV_RC_INVALID_CLASS;
        int32_t count = 0;
        if (rc == 0) rc = ZELRV_ObjectList_Count(repo_, cls.c_str(), nullptr, &count);
        if (rc != 0) {
            classes_.erase(it);
            return rc;
        }
        made->had_objects = count > 0;
        for (std::size_t i = 0; i < made->ilps.size(); ++i) made->index[made->ilps[i].name] = i;
        const PropertyDef *key = KeyProperty(made->ilps);
        // The pointer difference gives the key's place; ilps.size() stands for "no key property".
        made->key = key != nullptr ? static_cast<std::size_t>(key - made->ilps.data()) : made->ilps.size();
        it->second = std::move(made);
    }
    *state = it->second.get();
    return 0;
}

std::string Importer::ObjectLine(const Json &line) {
    ++object_lines_;
    if (!line.contains("class") || !line["class"].is_string()) return "an object line needs a \"class\"";
    const std::string &cls = line["class"].get_ref<const std::string &>();
    if (!line.contains("properties") || !line["properties"].is_object())
        return cls + ": an object line needs \"properties\", a JSON object";
    ClassState *state = nullptr;
    if (const int32_t rc = LoadState(cls, &state); rc != 0) {
        if (rc == ZELRV_RC_INVALID_CLASS) return "unknown class " + cls + " (no class line before it made it)";
        return StoreProblem(rc, cls);
    }
    // Without a key, objects could not be matched against those already stored.
    if (state->key == state->ilps.size()) return cls + " objects cannot be imported: the class has no key property";

    // Every value checked against its property before anything is written.
    std::vector<ZELData> values;
    std::vector<const PropertyDef *> defs;
    // Both vectors reserve one slot per given property, so `key`, which points into values, stays
    // valid as values grows: values never holds more than that.
    values.reserve(line["properties"].size());
    defs.reserve(line["properties"].size());
    const ZELData *key = nullptr;
    for (const auto &[name, json] : line["properties"].items()) {
        const auto found = state->index.find(name);
        // One unknown property refuses the whole line, before anything is written.
        if (found == state->index.end()) return NoProperty(cls, name);
        const PropertyDef &def = state->ilps[found->second];
        ZELData value{};
        if (std::string problem = ParseJsonValue(def, json, &value); !problem.empty())
            return cls + " " + name + ": " + problem;
        // class_name is set by the store and is not written. An empty value is accepted, and a
        // value naming another class is refused.
        if (name == "class_name") {
            const std::string given(reinterpret_cast<const char *>(value.data), static_cast<std::size_t>(value.length));
            if (value.length > 0 && given != cls) return cls + " class_name: \"" + given + "\" is another class";
            continue;  // the store's own
        }
        // Empty dates are allowed; a nonempty one must have the store's form, because the
        // connection keeps given dates as they are.
        if ((name == "date_ins" || name == "date_modify") && value.length > 0 && !IsDate(value))
            return cls + " " + name + ": expected \"YYYY-MM-DD HH:MM:SS\", got " + json.dump();
        values.push_back(value);
        defs.push_back(&def);
        if (found->second == state->key) key = &values.back();
    }
    const PropertyDef &key_def = state->ilps[state->key];
    // A key that is missing or empty cannot identify the object.
    if (key == nullptr || key->length == 0) return cls + ": the object has no " + key_def.name;
    const std::string label = cls + " " + JsonValue(*key, key_def.type).dump();

    // A key met before in this file, or an object that existed before.
    const uint64_t print =
        Fingerprint(key->data, static_cast<std::size_t>(key->length), Fingerprint(cls.data(), cls.size()));
    // A false Insert means this class and key, or a colliding pair, came earlier in the file.
    const bool repeated = !seen_.Insert(print);
    ObjectList existing;
    // The repository is asked only when a duplicate is possible: the print was seen before, or the
    // class had objects when the import met it. A new key in a class that started empty costs no
    // lookup.
    if (repeated || state->had_objects) {
        ZELRV_ObjectCriteria *criteria = nullptr;
        int32_t rc = ZELRV_ObjectCriteria_Allocate(&criteria, 1);
        if (rc == 0)
            rc = ZELRV_ObjectCriteria_Add(criteria, key_def.name.c_str(), key_def.type, key->length, key->data, 0, 1);
        if (rc == 0)
            rc = ZELRV_ObjectList_Select(repo_, cls.c_str(), criteria, "*", 0, &existing.list, &existing.count, 0,
                                         nullptr);
        ZELRV_ObjectCriteria_Free(&criteria);
        if (rc != 0) return StoreProblem(rc, label);
        // (A fingerprint shared by two keys is told apart here: the object
        // is not in the repository.)
        if (repeated && existing.count > 0) return label + " is given twice in this file";
    }

    PropertyList list;
    // The list gets one entry per value. A zero-length value is passed with the last argument 1
    // and all others with 0.
    int32_t rc = ZELRV_PropertyList_Allocate(&list.list, static_cast<int32_t>(values.size()));
    for (std::size_t i = 0; i < values.size() && rc == 0; ++i) {
        rc = ZELRV_PropertyList_Add(list.list, defs[i]->name.c_str(), defs[i]->type, values[i].length, values[i].data,
                                    values[i].length == 0 ? 1 : 0);
    }
    if (rc != 0) return StoreProblem(rc, label);
    // Matching object: it counts as unchanged only when exactly one object matched and every given
    // property equals the stored one.
    if (existing.count > 0) {
        ZELRV_Object *object = nullptr;
        rc = ZELRV_Object_GetNext(existing.list, &object, nullptr);
        if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return StoreProblem(rc, label);
        bool same = existing.count == 1;
        for (std::size_t i = 0; i < values.size() && same; ++i) {
            const ZELData *stored = nullptr;
            unsigned char has_value = 0;
            rc = ZELRV_ObjectProperty_GetByName(object, defs[i]->name.c_str(), nullptr, nullptr, &stored, &has_value);
            // A property with no stored value equals a given empty value.
            same = rc == 0 &&
                   (has_value != 0 ? stored != nullptr && SameValue(*stored, values[i]) : values[i].length == 0);
        }
        // An identical object is left alone in every mode; only a differing one is handled by
        // --on-existing.
        if (same) {
            ++unchanged_;
        } else if (on_existing_ == OnExisting::kFail) {
            return label + " exists with other values (--on-existing skip or update)";
        } else if (on_existing_ == OnExisting::kSkip) {
            ++skipped_;
        } else {
            // The update again selects by key, so it changes every object that has this key.
            ZELRV_ObjectCriteria *criteria = nullptr;
            rc = ZELRV_ObjectCriteria_Allocate(&criteria, 1);
            if (rc == 0)
                rc = ZELRV_ObjectCriteria_Add(criteria, key_def.name.c_str(), key_def.type, key->length, key->data, 0,
                                              1);
            if (rc == 0) rc = ZELRV_Object_Update(repo_, cls.c_str(), criteria, list.list, nullptr);
            ZELRV_ObjectCriteria_Free(&criteria);
            if (rc != 0) return StoreProblem(rc, label);
            ++updated_;
        }
    } else {
        rc = ZELRV_Object_Create(repo_, cls.c_str(), list.list);
        if (rc != 0) return StoreProblem(rc, label);
        ++created_;
    }
    // Created, updated, skipped and unchanged objects all count. With --batch 1000, the commit
    // follows the 1000th such object line.
    if (batch_ > 0 && ++since_commit_ == batch_) return Commit();
    return {};
}

std::string Importer::EndLine(const Json &line) {
    // Both counts on the end line are optional. Each one given must be an unsigned integer equal
    // to the lines read; "objects":3 after four object lines fails.
    for (const auto &[key, counted] :
         {std::pair<const char *, uint64_t>{"classes", class_lines_}, {"objects", object_lines_}}) {
        if (!line.contains(key)) continue;
        if (!line[key].is_number_unsigned() || line[key].get<uint64_t>() != counted)
            return "the end line counts " + line[key].dump() + " " + key + ", the file has " + std::to_string(counted) +
                   " (lines are missing)";
    }
    ended_ = true;
    return {};
}

// Commits the open batch and begins the next.
std::string Importer::Commit() {
    // The final argument 1 commits. in_batch_ is cleared even if the commit fails, so Run does not
    // end the batch a second time.
    int32_t rc = ZELRV_Repository_EndBatch(repo_, 1);
    in_batch_ = false;
    if (rc != 0) return StoreProblem(rc, "committing the lines up to here");
    // The current line's object is part of this commit, so the committed range runs up to and
    // including it.
    committed_line_ = line_;
    committed_objects_ = object_lines_;
    since_commit_ = 0;
    // If the next batch cannot begin, in_batch_ stays false and Run ends no batch.
    if ((rc = ZELRV_Repository_BeginBatch(repo_)) != 0) return StoreProblem(rc, "beginning the next batch");
    in_batch_ = true;
    return {};
}

int Importer::Run(std::FILE *in, uint64_t size, const std::string &name) {
    LineReader reader(fileno(in));
    Progress progress("import", size);
    std::string text, problem;
    // Given dates must be kept before any object is written, and every write happens inside the
    // batch begun here.
    int32_t rc = ZELRV_Repository_KeepGivenDates(repo_, 1);
    if (rc == 0) rc = ZELRV_Repository_BeginBatch(repo_);
    if (rc != 0) return Fail(rc, call_.repository_path);
    in_batch_ = true;
    for (;;) {
        const LineReader::Result read = reader.Next(&text);
        if (read == LineReader::Result::kEnd) break;
        // line_ rises before the outcome is checked, so read errors and overlong lines also report
        // their own line number.
        ++line_;
        if (read == LineReader::Result::kTooLong) {
            problem = "longer than " + std::to_string(kMaxLine >> 20) + " MiB";
        } else if (read == LineReader::Result::kError) {
            problem = "reading: " + std::string(std::strerror(errno));
        } else {
            problem = line_ == 1 ? Header(text) : Line(text);
        }
        // The first problem stops reading; Run then rolls back everything since the last commit.
        if (!problem.empty()) break;
        progress.Update(object_lines_, reader.consumed());
    }
    progress.Finish();
    if (problem.empty() && !ended_) {
        problem = line_ == 0 ? "the file is empty" : "the file ends without its end line (it was cut short)";
        ++line_;
    }
    if (problem.empty()) {
        // Reaching here means the end line was seen and every line succeeded, so the last batch is
        // committed.
        rc = ZELRV_Repository_EndBatch(repo_, 1);
        in_batch_ = false;
        if (rc != 0)
            problem = StoreProblem(rc, "committing the import");
        else
            committed_line_ = line_, committed_objects_ = object_lines_;
    }
    // On any failure an open batch is rolled back, which undoes every line after committed_line_.
    if (in_batch_) ZELRV_Repository_EndBatch(repo_, 0);
    if (!problem.empty()) {
        std::fprintf(stderr, "zelex import: %s: line %llu: %s\n", name.c_str(), static_cast<unsigned long long>(line_),
                     problem.c_str());
        // committed_line_ is still 0 when no --batch commit happened, so the rollback undid the
        // whole import.
        if (committed_line_ == 0) {
            std::fprintf(stderr, "zelex import: nothing was imported\n");
        } else {
            std::fprintf(stderr,
                         "zelex import: lines 1-%llu were committed (%llu objects); run it again with "
                         "--on-existing skip to go on from there\n",
                         static_cast<unsigned long long>(committed_line_),
                         static_cast<unsigned long long>(committed_objects_));
        }
        return 1;
    }
    // With plain output, success prints nothing; the exit code alone tells the result.
    if (!call_.plain) {
        std::printf("imported %s: %llu classes created, %llu objects created", name.c_str(),
                    static_cast<unsigned long long>(classes_created_), static_cast<unsigned long long>(created_));
        if (unchanged_ > 0) std::printf(", %llu already there", static_cast<unsigned long long>(unchanged_));
        if (skipped_ > 0) std::printf(", %llu skipped", static_cast<unsigned long long>(skipped_));
        if (updated_ > 0) std::printf(", %llu updated", static_cast<unsigned long long>(updated_));
        std::printf("\n");
    }
    return 0;
}

}  // namespace

int RunImport(const Call &call) {
    // Without --on-existing the mode is "fail"; without --batch the batch size stays 0, which
    // means one batch for the whole file.
    std::string mode = "fail", batch_text;
    call.Value("--on-existing", &mode);
    OnExisting on_existing = OnExisting::kFail;
    if (mode == "skip")
        on_existing = OnExisting::kSkip;
    else if (mode == "update")
        on_existing = OnExisting::kUpdate;
    else if (mode != "fail")
        return UsageError(call.verb, "--on-existing takes fail, skip or update, not \"" + mode + "\"");
    uint64_t batch = 0;
    if (call.Value("--batch", &batch_text)) {
        char *end = nullptr;
        errno = 0;
        const unsigned long long n = std::strtoull(batch_text.c_str(), &end, 10);
        // strtoull accepts a leading minus sign and wraps it, so that sign is refused by hand.
        // ERANGE catches values too large, and *end must be the string's end so that trailing text
        // is refused.
        if (batch_text.empty() || *end != '\0' || batch_text[0] == '-' || errno == ERANGE || n == 0)
            return UsageError(call.verb, "--batch takes a number of objects above 0, not \"" + batch_text + "\"");
        batch = n;
    }

    const std::string &path = call.words[0];
    std::FILE *in = path == "-" ? stdin : std::fopen(path.c_str(), "rb");
    if (in == nullptr) return Refuse(call.verb, path + ": " + std::strerror(errno));
    struct stat info {};
    // The size is known only for regular files; a pipe or terminal gives 0, which Progress treats
    // as unknown.
    const uint64_t size =
        fstat(fileno(in), &info) == 0 && S_ISREG(info.st_mode) ? static_cast<uint64_t>(info.st_size) : 0;
    Importer importer(call, on_existing, batch);
    const int code = importer.Run(in, size, path == "-" ? "standard input" : path);
    // Standard input is left open; only a file this function opened is closed.
    if (in != stdin) std::fclose(in);
    return code;
}

}  // namespace zelex_tool
