// verbs_export.cpp - the repository's content as JSON Lines:
//
//   zelex export [--classes CLASS,...] [--no-objects] [-o FILE]
//
// The header line, the user classes (superclass first), the objects of
// every class in the order of ClassesInFileOrder (the inclusions and links
// after the objects they join), and the end line with the numbers written;
// docs/export.md describes each kind of line.  Objects are read a page at
// a time (ZELRV_ObjectList_SelectPage), so the memory used does not grow
// with the repository.  A file named by -o is written beside itself and
// renamed into place when complete: a failed export leaves no half file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <set>
#include <string>
#include <vector>

#include "json_values.h"
#include "output.h"
#include "progress.h"
#include "transfer.h"
#include "verb.h"

namespace zelex_tool {
namespace {

// Objects read at once: a page's values stay small (a few megabytes) and
// a select costs little next to the writing of its lines.
constexpr int32_t kPage = 512;

// Where the lines go: standard output, or a file made beside FILE and
// renamed to it by Commit.  A sink that is not committed removes its file.
class Sink {
public:
    Sink() = default;
    Sink(const Sink &) = delete;
    Sink &operator=(const Sink &) = delete;
    ~Sink() {
        if (file_ != nullptr && file_ != stdout) std::fclose(file_);
        if (!temporary_.empty()) std::remove(temporary_.c_str());
    }

    // Opens the sink; "" on success, else the problem.
    std::string Open(const std::string &path) {
        path_ = path;
        if (path.empty()) {
            file_ = stdout;
        } else {
            temporary_ = path + ".partXXXXXX";
            const int fd = mkstemp(temporary_.data());
            if (fd < 0) {
                temporary_.clear();
                return path + ": " + std::strerror(errno);
            }
            fchmod(fd, 0644 & ~CurrentUmask());
            file_ = fdopen(fd, "w");
            if (file_ == nullptr) {
                close(fd);
                return path + ": " + std::strerror(errno);
            }
        }
        std::setvbuf(file_, nullptr, _IOFBF, 1 << 20);
        return {};
    }

    bool Write(const Json &line) {
        text_ = line.dump();
        text_ += '\n';
        if (std::fwrite(text_.data(), 1, text_.size(), file_) == text_.size()) return true;
        error_ = errno;
        return false;
    }

    // Flushes everything and, for a file, puts it in place.  "" or the problem.
    std::string Commit() {
        if (std::fflush(file_) != 0 || (file_ != stdout && fsync(fileno(file_)) != 0)) return Problem(errno);
        if (file_ == stdout) return {};
        const int closed = std::fclose(file_);
        file_ = nullptr;
        if (closed != 0) return Problem(errno);
        if (std::rename(temporary_.c_str(), path_.c_str()) != 0) return Problem(errno);
        temporary_.clear();
        return {};
    }

    std::string WriteProblem() const { return Problem(error_); }

private:
    static mode_t CurrentUmask() {
        const mode_t mask = umask(0);
        umask(mask);
        return mask;
    }
    std::string Problem(int error) const {
        return "writing " + (path_.empty() ? std::string("standard output") : path_) + ": " + std::strerror(error);
    }

    std::FILE *file_ = nullptr;
    std::string path_, temporary_, text_;
    int error_ = 0;
};

// The classes named by --classes and the user classes above them (whose
// lines a file needs to be imported alone).  Returns 0 or the exit code.
int ChosenClasses(const Call &call, const std::vector<std::string> &order, const std::string &list,
                  std::set<std::string> *objects_of, std::set<std::string> *lines_of) {
    for (const std::string &name : SplitList(list)) {
        if (std::find(order.begin(), order.end(), name) == order.end()) {
            if (name.empty()) return UsageError(call.verb, "--classes: an empty class name");
            return Fail(ZELRV_RC_INVALID_CLASS, name);
        }
        objects_of->insert(name);
        for (std::string cls = name; !IsSystemClass(cls) && lines_of->insert(cls).second;) {
            ClassDefinition definition;
            if (const int32_t rc = LoadClassDefinition(call.repository, cls, &definition); rc != 0)
                return Fail(rc, cls);
            cls = definition.superclass;
        }
    }
    return 0;
}

}  // namespace

int RunExport(const Call &call) {
    std::string path, list;
    call.Value("--output", &path);
    if (call.Flag("--output") && path.empty()) return UsageError(call.verb, "-o needs a file name");
    // A map of the file would count the pages read as resident memory:
    // over a large repository, far more than the export needs.
    if (const int32_t rc = ZELRV_Repository_SetMemoryMap(call.repository, 0); rc != 0)
        return Fail(rc, call.repository_path);
    std::vector<std::string> order;
    if (const int32_t rc = ClassesInFileOrder(call.repository, &order); rc != 0) return Fail(rc, call.repository_path);
    std::set<std::string> objects_of, lines_of;
    if (call.Value("--classes", &list)) {
        if (const int code = ChosenClasses(call, order, list, &objects_of, &lines_of); code != 0) return code;
    } else {
        objects_of.insert(order.begin(), order.end());
        for (const std::string &cls : order)
            if (!IsSystemClass(cls)) lines_of.insert(cls);
    }
    if (call.Flag("--no-objects")) objects_of.clear();

    Sink sink;
    if (const std::string problem = sink.Open(path); !problem.empty()) return Refuse(call.verb, problem);
    if (!sink.Write({{"kind", "header"}, {"format", kExportFormat}, {"version", kExportVersion}}))
        return Refuse(call.verb, sink.WriteProblem());

    uint64_t classes = 0, objects = 0;
    for (const std::string &cls : order) {
        if (lines_of.count(cls) == 0) continue;
        ClassDefinition definition;
        if (const int32_t rc = LoadClassDefinition(call.repository, cls, &definition); rc != 0) return Fail(rc, cls);
        if (!sink.Write(ClassLine(definition))) return Refuse(call.verb, sink.WriteProblem());
        ++classes;
    }

    // The whole is counted only for a progress line someone can see.
    uint64_t total = 0;
    if (isatty(STDERR_FILENO) == 1) {
        for (const std::string &cls : objects_of) {
            int32_t count = 0;
            if (ZELRV_ObjectList_Count(call.repository, cls.c_str(), nullptr, &count) == 0)
                total += static_cast<uint64_t>(count);
        }
    }
    Progress progress("export", total);
    for (const std::string &cls : order) {
        if (objects_of.count(cls) == 0) continue;
        std::vector<PropertyDef> ilps;
        if (const int32_t rc = LoadIlps(call.repository, cls, &ilps); rc != 0) return Fail(rc, cls);
        // One line made once for the class; each object fills its values.
        Json line = {{"kind", "object"}, {"class", cls}, {"properties", Json::object()}};
        Json &properties = line["properties"];
        for (const PropertyDef &p : ilps) properties[p.name] = nullptr;
        int64_t after = 0;
        for (;;) {
            ObjectList page;
            int32_t rc = ZELRV_ObjectList_SelectPage(call.repository, cls.c_str(), nullptr, "*", kPage, &after,
                                                     &page.list, &page.count);
            if (rc != 0) return Fail(rc, cls);
            if (page.count == 0) break;
            for (int32_t n = 0; n < page.count; ++n) {
                ZELRV_Object *object = nullptr;
                rc = ZELRV_Object_GetNext(page.list, &object, nullptr);
                if (rc != 0 && rc != ZELRV_RC_MORE_DATA) return Fail(rc, cls);
                auto slot = properties.begin();
                for (int32_t i = 0; slot != properties.end(); ++i, ++slot) {
                    int32_t type = 0;
                    const ZELData *value = nullptr;
                    unsigned char has_value = 0;
                    rc = ZELRV_Object_GetPropertyByIndex(object, i, nullptr, &type, nullptr, &value, &has_value);
                    if (rc != 0) return Fail(rc, cls);
                    slot.value() = JsonValue(value, has_value != 0, type);
                }
                if (!sink.Write(line)) return Refuse(call.verb, sink.WriteProblem());
                ++objects;
                progress.Update(objects, objects);
            }
        }
    }
    progress.Finish();
    if (!sink.Write({{"kind", "end"}, {"classes", classes}, {"objects", objects}}))
        return Refuse(call.verb, sink.WriteProblem());
    if (const std::string problem = sink.Commit(); !problem.empty()) return Refuse(call.verb, problem);
    if (!path.empty() && !call.plain)
        std::printf("exported %llu classes and %llu objects to %s\n", static_cast<unsigned long long>(classes),
                    static_cast<unsigned long long>(objects), path.c_str());
    return 0;
}

}  // namespace zelex_tool
