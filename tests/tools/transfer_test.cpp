// zelex export and import, run as a user would: the round trip, the
// choices of what goes out, objects that exist already, batches, and
// files and runs that go wrong (bad lines, a kill part-way, a full disk).
#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <signal.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <limits>
#include <nlohmann/json.hpp>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "moxrvapi.h"
#include "support/child.h"
#include "support/files.h"
#include "support/temp_dir.h"
#include "tools/tool_run.h"

namespace {

using Json = nlohmann::ordered_json;
using tool_test::ToolRun;

// Classes beside the sample schema's, so that every data type, and a
// class of inclusions, are exported.
constexpr const char kMoreClasses[] = R"(
class Sensor : NetworkDevice
    clp unit          string(8) = "degC"
    ilp reading       double
    ilp threshold     long = -5
    ilp note          text(200)
    ilp blob          binary(8)
    ilp grade         char = "A"
    ilp peer          uuid
    ilp armed         flag
end
class Membership : Inclusion
    ilp role          string(16) = "member"
end
)";

// A connection to a repository through the client library.
class Store {
public:
    // Starts a kernel, then connects to the repository at `path`; the destructor undoes the two in
    // reverse order. Failures are recorded with EXPECT, so construction goes on regardless.
    explicit Store(const std::string &path) {
        EXPECT_EQ(0, ZELRV_Kernel_Start("transfer-test", &kernel_, 0));
        EXPECT_EQ(0, ZELRV_Repository_Connect(kernel_, path.c_str(), &repo_, nullptr, nullptr));
    }
    ~Store() {
        ZELRV_Repository_Disconnect(&repo_);
        ZELRV_Kernel_Stop(&kernel_);
    }
    ZELRV_Repository *repo() const { return repo_; }

    // The number of objects of `cls` (0 while there is no such class).
    int32_t Count(const char *cls) {
        // -1 marks a count that the call did not fill in.
        int32_t count = -1;
        const int32_t rc = ZELRV_ObjectList_Count(repo_, cls, nullptr, &count);
        // An unknown class counts as 0, so a test can poll a class before an import has created
        // it, as KilledPartWay does.
        if (rc == ZELRV_RC_INVALID_CLASS) return 0;
        EXPECT_EQ(0, rc);
        return count;
    }

private:
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repo_ = nullptr;
};

// One property of an object made by the fixture: its raw form.
struct Raw {
    const char *name;
    // One of the ZELRV_TYPE_* constants.
    int32_t type;
    std::string bytes;  // empty: no value
};

// Copies the value's bytes in native order. The blob expected at 396 ends in 01000000 for the
// int32_t 1, which is little-endian.
template <class T>
std::string Bytes(T value) {
    return std::string(reinterpret_cast<const char *>(&value), sizeof value);
}

// Builds 16 bytes filled with 0x5a: byte 0 is `tag`, and bytes 1 and 2 hold `n` high byte first.
// Uuid(4, 0) prints as "0400005a-5a5a-5a5a-5a5a-5a5a5a5a5a5a", as checked at 398. Uuid(1, 7) is
// r7's UUID in the message at 558.
std::string Uuid(unsigned char tag, int n) {
    std::string u(16, '\x5a');
    u[0] = static_cast<char>(tag);
    u[1] = static_cast<char>(n >> 8);
    u[2] = static_cast<char>(n & 0xff);
    return u;
}

// Builds a property list sized to `properties` and adds each raw value, with an empty value
// flagged as null (the final 1). It then creates the object and frees the list. An ASSERT failure
// here returns from Create only, so the caller goes on to the next object.
void Create(ZELRV_Repository *repo, const char *cls, const std::vector<Raw> &properties) {
    ZELRV_PropertyList *list = nullptr;
    ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, static_cast<int32_t>(properties.size())));
    for (const Raw &p : properties) {
        ASSERT_EQ(0, ZELRV_PropertyList_Add(list, p.name, p.type, static_cast<int32_t>(p.bytes.size()), p.bytes.data(),
                                            p.bytes.empty() ? 1 : 0))
            << p.name;
    }
    EXPECT_EQ(0, ZELRV_Object_Create(repo, cls, list)) << cls;
    ZELRV_PropertyList_Free(&list);
}

// The lines of a text.
std::vector<std::string> Lines(const std::string &text) {
    // Splits on '\n'. A trailing newline makes no empty last line, and an empty text gives no
    // lines.
    std::vector<std::string> lines;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    return lines;
}

// Ends every line with '\n', so Joined(Lines(text)) gives back any text that ends in a newline,
// such as the export.
std::string Joined(const std::vector<std::string> &lines) {
    std::string text;
    for (const std::string &line : lines) text += line + "\n";
    return text;
}

// Each test gets a fresh temporary directory with two repositories. The source holds the sample
// schema, kMoreClasses and the Populate objects. The target is initialised without a schema. The
// source's export is kept both as text (exported_) and as a file (file_).
class Transfer : public ::testing::Test {
protected:
    void SetUp() override {
        source_ = (dir_ / "source.zrep").string();
        target_ = (dir_ / "target.zrep").string();
        // The source is initialised with the sample schema first, because kMoreClasses derives
        // from its NetworkDevice and Inclusion classes.
        ASSERT_EQ(0, Run({"init", source_, "--schema", tool_test::SampleSchema()}).status);
        zelex_test::WriteFile(dir_ / "more.schema", kMoreClasses);
        ASSERT_EQ(0, Run({"schema", source_, (dir_ / "more.schema").string()}).status);
        ASSERT_EQ(0, Run({"init", target_}).status);
        // Populate runs before the export, so that the export holds the objects.
        Populate();
        const ToolRun exported = Run({"export", "--repo", source_});
        ASSERT_EQ(0, exported.status) << exported.err;
        exported_ = exported.out;
        file_ = (dir_ / "source.jsonl").string();
        zelex_test::WriteFile(file_, exported_);
    }

    // A few hundred objects of every data type, inclusions and links, in
    // one batch.
    void Populate() {
        // The connection is local to Populate, so it is closed before the tool opens the
        // repository for the export at 264.
        Store store(source_);
        ZELRV_Repository *repo = store.repo();
        ASSERT_EQ(0, ZELRV_Repository_BeginBatch(repo));
        // Exercises escaping: a quote, a newline and a tab, multibyte UTF-8, an empty string and a
        // backslash. Router r7 gets vendors[7 % 4], the backslash one, which
        // ObjectsThatExistFollowOnExisting expects to see kept.
        const char *vendors[] = {"Acme \"Quoted\"\n\tand tabbed", "M\xc3\xbcller \xe2\x98\x83", "", "back\\slash"};
        for (int i = 0; i < 120; ++i) {
            const std::string name = "r" + std::to_string(i), ip = "10.0." + std::to_string(i) + ".1";
            Create(repo, "Router",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(1, i)},
                    {"name", ZELRV_TYPE_STRING, name},
                    {"ip_address", ZELRV_TYPE_STRING, ip},
                    {"vendor", ZELRV_TYPE_STRING, vendors[i % 4]},
                    {"as_number", ZELRV_TYPE_LONG, i % 3 == 0 ? "" : Bytes<int32_t>(i * 1000 - 60000)},
                    {"uptime_seconds", ZELRV_TYPE_DOUBLE, Bytes<double>(i * 0.1 + 1e-9)},
                    {"in_service", ZELRV_TYPE_FLAG, Bytes<int32_t>(i % 2)}});
        }
        // Each interface i belongs to router i through an Inclusion whose child_sequence_no is i.
        for (int i = 0; i < 100; ++i) {
            Create(repo, "Interface",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(2, i)},
                    {"name", ZELRV_TYPE_STRING, "eth" + std::to_string(i)},
                    {"if_index", ZELRV_TYPE_LONG, Bytes<int32_t>(i)},
                    {"duplex", ZELRV_TYPE_CHAR, i % 2 ? "H" : "F"},
                    {"device_uuid", ZELRV_TYPE_UUID, Uuid(1, i)}});
            Create(repo, "Inclusion",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(3, i)},
                    {"parent_class", ZELRV_TYPE_STRING, "Router"},
                    {"parent_uuid", ZELRV_TYPE_UUID, Uuid(1, i)},
                    {"child_class", ZELRV_TYPE_STRING, "Interface"},
                    {"child_uuid", ZELRV_TYPE_UUID, Uuid(2, i)},
                    {"child_sequence_no", ZELRV_TYPE_LONG, Bytes<int32_t>(i)}});
        }
        // Edge cases for doubles: negative zero, infinity, the largest finite double, the smallest
        // subnormal, and two ordinary values. Sensor s1 gets readings[1], which the export writes
        // as "inf" (393).
        const double readings[] = {-0.0, std::numeric_limits<double>::infinity(), 1.7976931348623157e308, 5e-324, 0.1,
                                   -2.5};
        // The int32_t extremes, zero and -1; s1 gets INT32_MAX (394).
        const int32_t thresholds[] = {INT32_MIN, INT32_MAX, 0, -1};
        // Notes cover bytes that are not UTF-8 (exported as hex under "bytes", 395), a note
        // exactly as long as the declared text(200), an empty note and control characters.
        const std::string notes[] = {"plain", "caf\xe9 \xff\xfe (not UTF-8)", std::string(200, 'n'), "", "\x01\x1f"};
        for (int i = 0; i < 40; ++i) {
            // Every fifth sensor (i % 5 == 4) has no blob. The others have 8 bytes, exactly the
            // declared binary(8): the four fixed bytes, then i as little-endian int32_t, so s1
            // gives "0001feff01000000".
            const std::string blob = i % 5 == 4 ? "" : std::string("\x00\x01\xfe\xff", 4) + Bytes<int32_t>(i);
            Create(repo, "Sensor",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(4, i)},
                    {"name", ZELRV_TYPE_STRING, "s" + std::to_string(i)},
                    {"ip_address", ZELRV_TYPE_STRING, "192.168.0." + std::to_string(i)},
                    {"reading", ZELRV_TYPE_DOUBLE, Bytes<double>(readings[i % 6])},
                    {"threshold", ZELRV_TYPE_LONG, Bytes<int32_t>(thresholds[i % 4])},
                    {"note", ZELRV_TYPE_TEXT, notes[i % 5]},
                    {"blob", ZELRV_TYPE_BINARY, blob},
                    {"grade", ZELRV_TYPE_CHAR, std::string(1, static_cast<char>('A' + i % 26))},
                    {"peer", ZELRV_TYPE_UUID, i % 3 == 0 ? "" : Uuid(1, i)},
                    {"armed", ZELRV_TYPE_FLAG, Bytes<int32_t>(-i)}});
            // Each sensor is linked to router i through the Membership subclass of Inclusion. The
            // role is empty for even i.
            Create(repo, "Membership",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(5, i)},
                    {"parent_class", ZELRV_TYPE_STRING, "Router"},
                    {"parent_uuid", ZELRV_TYPE_UUID, Uuid(1, i)},
                    {"child_class", ZELRV_TYPE_STRING, "Sensor"},
                    {"child_uuid", ZELRV_TYPE_UUID, Uuid(4, i)},
                    {"role", ZELRV_TYPE_STRING, i % 2 ? "backup" : ""}});
        }
        // Cable i joins router i to router i + 1.
        for (int i = 0; i < 30; ++i) {
            Create(repo, "Cable",
                   {{"uuid", ZELRV_TYPE_UUID, Uuid(6, i)},
                    {"source_class", ZELRV_TYPE_STRING, "Router"},
                    {"source_uuid", ZELRV_TYPE_UUID, Uuid(1, i)},
                    {"dest_class", ZELRV_TYPE_STRING, "Router"},
                    {"dest_uuid", ZELRV_TYPE_UUID, Uuid(1, i + 1)},
                    {"source_port", ZELRV_TYPE_STRING, "ge-0/0/" + std::to_string(i)},
                    {"length_m", ZELRV_TYPE_DOUBLE, Bytes<double>(i * 1.5)}});
        }
        // Ends the batch opened at 276 and commits all 440 objects.
        ASSERT_EQ(0, ZELRV_Repository_EndBatch(repo, 1));
    }

    // Runs the tool through the shell. Status is the exit code, or -1 if the tool did not exit
    // normally.
    static ToolRun Run(const std::vector<std::string> &args) { return tool_test::Zelex(args); }

    // The export of `repo` (its content, to compare before and after).
    static std::string Export(const std::string &repo) {
        const ToolRun run = Run({"export", "--repo", repo});
        EXPECT_EQ(0, run.status) << run.err;
        return run.out;
    }

    // Expects the repository to pass "zelex check".
    static void ExpectSound(const std::string &repo) {
        const ToolRun check = Run({"check", repo});
        EXPECT_EQ(0, check.status) << check.out << check.err;
    }

    // Writes `text` as a file and imports it into the target.
    ToolRun Import(const std::string &text, std::vector<std::string> more = {}) {
        const std::string path = (dir_ / "input.jsonl").string();
        zelex_test::WriteFile(path, text);
        std::vector<std::string> args = {"import", path, "--repo", target_};
        args.insert(args.end(), more.begin(), more.end());
        return Run(args);
    }

    // The line of the export that holds `needle`, counted from 0.
    std::size_t LineWith(const std::string &needle) const {
        const std::vector<std::string> lines = Lines(exported_);
        for (std::size_t i = 0; i < lines.size(); ++i)
            if (lines[i].find(needle) != std::string::npos) return i;
        ADD_FAILURE() << needle;
        return 0;
    }

    zelex_test::TempDir dir_;
    std::string source_, target_, exported_, file_;
};

TEST_F(Transfer, RoundTripGivesTheSameBytes) {
    const std::vector<std::string> lines = Lines(exported_);
    // There are 440 objects: the 10 the repository starts with, 120 routers, 100 interfaces, 100
    // inclusions, 40 sensors, 40 memberships and 30 cables.
    ASSERT_EQ(1 + 9 + 10 + 120 + 100 + 100 + 40 + 40 + 30 + 1, lines.size());  // header, classes, objects, end
    // Each line is a JSON document of its own.
    for (const std::string &line : lines) ASSERT_TRUE(Json::accept(line)) << line;
    EXPECT_EQ(Json({{"kind", "header"}, {"format", "zelex export"}, {"version", 1}}), Json::parse(lines.front()));
    EXPECT_EQ(Json({{"kind", "end"}, {"classes", 9}, {"objects", 440}}), Json::parse(lines.back()));
    // Classes superclass first; objects before the associations between them.
    EXPECT_LT(LineWith("\"name\":\"NetworkDevice\""), LineWith("\"name\":\"Router\",\"superclass\""));
    EXPECT_LT(LineWith("\"name\":\"Router\",\"superclass\""), LineWith("\"name\":\"Sensor\",\"superclass\""));
    EXPECT_LT(LineWith("\"class\":\"Sensor\""), LineWith("\"class\":\"Inclusion\""));
    EXPECT_LT(LineWith("\"class\":\"Membership\""), LineWith("\"class\":\"Cable\""));

    // Values by type.
    const Json sensor = Json::parse(Lines(exported_)[LineWith("\"name\":\"s1\"")])["properties"];
    EXPECT_EQ("inf", sensor["reading"]);
    EXPECT_EQ(INT32_MAX, sensor["threshold"]);
    // The hex is notes[1]'s bytes, which are not valid UTF-8.
    EXPECT_EQ(Json({{"bytes", "636166e920fffe20286e6f74205554462d3829"}}), sensor["note"]);  // not UTF-8
    EXPECT_EQ("0001feff01000000", sensor["blob"]);
    EXPECT_EQ("B", sensor["grade"]);
    EXPECT_EQ("0400005a-5a5a-5a5a-5a5a-5a5a5a5a5a5a",
              Json::parse(lines[LineWith("\"name\":\"s0\"")])["properties"]["uuid"]);
    EXPECT_TRUE(Json::parse(lines[LineWith("\"name\":\"s0\"")])["properties"]["peer"].is_null());
    EXPECT_EQ(-1, sensor["armed"]);

    const ToolRun imported = Run({"import", file_, "--repo", target_});
    ASSERT_EQ(0, imported.status) << imported.err;
    EXPECT_EQ("", imported.err);
    // 430 created plus the 10 the new target already has make the 440 objects of the end line.
    EXPECT_NE(std::string::npos, imported.out.find("9 classes created, 430 objects created, 10 already there"))
        << imported.out;
    // The target now exports to exactly the same bytes as the source.
    EXPECT_EQ(exported_, Export(target_));
    ExpectSound(target_);

    // Standard input ("-") reads the same: into a third repository.
    const std::string third = (dir_ / "third.zrep").string();
    ASSERT_EQ(0, Run({"init", third}).status);
    // The shell redirects file_ into standard input, named by "-". std::system returns the raw
    // wait status, which is 0 only for exit code 0.
    const std::string command = tool_test::Quote(ZELEX_TOOL_PATH) + " import - --repo " + tool_test::Quote(third) +
                                " --plain < " + tool_test::Quote(file_);
    ASSERT_EQ(0, std::system(command.c_str()));
    EXPECT_EQ(exported_, Export(third));

    // The same file again: everything is there already, nothing changes.
    const ToolRun again = Run({"import", file_, "--repo", target_, "--plain"});
    EXPECT_EQ(0, again.status) << again.err;
    EXPECT_EQ("", again.out);
    EXPECT_EQ(exported_, Export(target_));
}

TEST_F(Transfer, ChosenClassesAndClassesAlone) {
    // 11 lines: the header, 9 classes and the end line.
    const ToolRun classes = Run({"export", "--repo", source_, "--no-objects"});
    ASSERT_EQ(0, classes.status);
    EXPECT_EQ(11u, Lines(classes.out).size());
    EXPECT_EQ(std::string::npos, classes.out.find("\"kind\":\"object\""));

    const ToolRun chosen = Run({"export", "--repo", source_, "--classes", "Sensor,Cable"});
    ASSERT_EQ(0, chosen.status) << chosen.err;
    std::vector<std::string> kinds;
    for (const std::string &line : Lines(chosen.out)) {
        const Json json = Json::parse(line);
        // Class lines map to their name, object lines to their class, and the header and end lines
        // to their kind through json.value's fallback. std::unique then collapses each run, such
        // as the 40 Sensor objects, to one entry.
        kinds.push_back(json["kind"] == "class" ? json["name"].get<std::string>()
                                                : json.value("class", json["kind"].get<std::string>()));
    }
    kinds.erase(std::unique(kinds.begin(), kinds.end()), kinds.end());
    EXPECT_EQ((std::vector<std::string>{"header", "NetworkDevice", "Sensor", "Cable", "Sensor", "Cable", "end"}),
              kinds);
    // It imports alone (the classes above Sensor come with it).
    const ToolRun imported = Import(chosen.out);
    EXPECT_EQ(0, imported.status) << imported.err;
    // The full export then goes in over the 70 objects already imported and still exits 0.
    EXPECT_EQ(0, Import(exported_, {"--plain"}).status);  // and the rest goes in beside it

    // An unknown class in --classes fails with status 1 before anything is written to standard
    // output.
    const ToolRun unknown = Run({"export", "--repo", source_, "--classes", "Sensor,Nope"});
    EXPECT_EQ(1, unknown.status);
    EXPECT_NE(std::string::npos, unknown.err.find("Nope")) << unknown.err;
    EXPECT_EQ("", unknown.out);
}

// Each bad file names its line, exits 1 and leaves the repository as it was.
TEST_F(Transfer, BadLinesChangeNothing) {
    const std::vector<std::string> lines = Lines(exported_);
    // The index of r7's line, counted from 0; errors on it are reported as line router + 1.
    const std::size_t router = LineWith("\"name\":\"r7\"");
    auto replaced = [&](std::size_t at, const std::string &line) {
        std::vector<std::string> copy = lines;
        copy[at] = line;
        return Joined(copy);
    };
    // Changes only the first occurrence of `from` in that line.
    auto edited = [&](std::size_t at, const std::string &from, const std::string &to) {
        std::string line = lines[at];
        const std::size_t found = line.find(from);
        EXPECT_NE(std::string::npos, found) << from;
        return replaced(at, line.replace(found, from.size(), to));
    };
    // Drops the end line, so the file stops after line lines.size() - 1 and the error is reported
    // on line lines.size().
    std::vector<std::string> without_end(lines.begin(), lines.end() - 1);
    std::vector<std::string> without_one = lines;
    // Drops r7's line, so the end line, now at line lines.size() - 1, counts one object more than
    // the file holds.
    without_one.erase(without_one.begin() + static_cast<std::ptrdiff_t>(router));
    std::vector<std::string> twice = lines;
    // A copy of r7's line inserted at index router + 5, which is line router + 6.
    twice.insert(twice.begin() + static_cast<std::ptrdiff_t>(router + 5), lines[router]);
    // Stops halfway through r7's line, with no newline after it.
    const std::string cut = exported_.substr(0, exported_.find(lines[router]) + lines[router].size() / 2);
    // 1 << 20 = 1048576 bytes, the length the message at 488 quotes.
    const std::string megabyte_name(1 << 20, 'x');
    const std::string changed_class = Joined(Lines(Run({"export", "--repo", source_, "--no-objects"}).out));

    struct Case {
        const char *what;
        std::string file;
        std::size_t line;  // 1-based
        std::string message;
    } cases[] = {
        {"truncated at a line's end", Joined(without_end), lines.size(), "ends without its end line"},
        {"truncated inside a line", cut, router + 1, "malformed JSON"},
        {"a NUL byte", edited(router, "\"r7\"", std::string("\"r\0\"", 4)), router + 1, "a NUL byte at column"},
        {"a 1 MB line", edited(router, "\"r7\"", "\"" + megabyte_name + "\""), router + 1,
         "name: 1048576 bytes, longer than the declared 255"},
        {"a 1 MB line of garbage", replaced(router, megabyte_name), router + 1, "malformed JSON"},
        {"a UUID twice", Joined(twice), router + 6, "is given twice in this file"},
        {"a line missing", Joined(without_one), lines.size() - 1, "the end line counts 440 objects, the file has 439"},
        {"an unknown class", edited(router, "\"class\":\"Router\"", "\"class\":\"Rooter\""), router + 1,
         "unknown class Rooter"},
        {"an unknown property", edited(router, "\"label\":", "\"lable\":"), router + 1,
         "Router has no property \"lable\""},
        {"a text for a number", edited(router, "\"status_no\":0", "\"status_no\":\"0\""), router + 1,
         "status_no: expected an integer"},
        {"a number out of range", edited(router, "\"status_no\":0", "\"status_no\":2147483648"), router + 1,
         "out of range"},
        {"a bad UUID", edited(router, "\"uuid\":\"01", "\"uuid\":\"zz"), router + 1, "expected a UUID"},
        {"a bad date", edited(router, "\"date_ins\":\"", "\"date_ins\":\"yesterday "), router + 1,
         "date_ins: expected \"YYYY-MM-DD HH:MM:SS\""},
        {"a required value missing", edited(router, "\"ip_address\":\"10.0.7.1\"", "\"ip_address\":null"), router + 1,
         "error 35: "},
        {"no header", Joined(std::vector<std::string>(lines.begin() + 1, lines.end())), 1, "not a zelex export"},
        {"a later version", edited(0, "\"version\":1", "\"version\":2"), 1, "format version 2 is not known"},
        {"an unknown kind", replaced(router, "{\"kind\":\"thing\"}"), router + 1, "unknown kind of line \"thing\""},
        {"an empty file", "", 1, "the file is empty"},
        {"a line after the end", exported_ + lines[router] + "\n", lines.size() + 1, "a line after the end line"},
    };
    // Every case must leave the target exactly as this export shows it.
    const std::string before = Export(target_);
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        const ToolRun run = Import(c.file);
        EXPECT_EQ(1, run.status);
        // The error output is cut to 300 bytes in failure messages, since it may quote a megabyte
        // line.
        EXPECT_NE(std::string::npos, run.err.find(": line " + std::to_string(c.line) + ": ")) << run.err.substr(0, 300);
        EXPECT_NE(std::string::npos, run.err.find(c.message)) << run.err.substr(0, 300);
        EXPECT_NE(std::string::npos, run.err.find("nothing was imported")) << run.err.substr(0, 300);
        EXPECT_EQ(before, Export(target_));
    }
    ExpectSound(target_);
}

TEST_F(Transfer, ClassesThatDifferAreRefused) {
    // The target's Router has another definition: a different schema.
    const std::string other = (dir_ / "other.zrep").string();
    ASSERT_EQ(0, Run({"init", other}).status);
    // This NetworkDevice has only ip_address, while the file's has mac_address, so the import is
    // refused on the file's NetworkDevice line, turned 1-based at 535.
    zelex_test::WriteFile(dir_ / "other.schema",
                          "class NetworkDevice : ManagedObject\n    ilp ip_address string(45) required\nend\n");
    ASSERT_EQ(0, Run({"schema", other, (dir_ / "other.schema").string()}).status);
    const std::string before = Export(other);
    const ToolRun run = Run({"import", file_, "--repo", other});
    EXPECT_EQ(1, run.status);
    EXPECT_NE(std::string::npos,
              run.err.find("line " + std::to_string(LineWith("\"name\":\"NetworkDevice\"") + 1) +
                           ": class NetworkDevice exists with another definition: ILP mac_address is in the file only"))
        << run.err;
    EXPECT_EQ(before, Export(other));
}

TEST_F(Transfer, ObjectsThatExistFollowOnExisting) {
    ASSERT_EQ(0, Import(exported_).status);
    // r7 differs in the file: another vendor and another date_modify.
    std::vector<std::string> lines = Lines(exported_);
    const std::size_t at = LineWith("\"name\":\"r7\"");
    Json router = Json::parse(lines[at]);
    router["properties"]["vendor"] = "Other";
    router["properties"]["date_modify"] = "2030-01-02 03:04:05";
    // ordered_json keeps the key order, so the dumped line differs from the exported one only in
    // the two values; the comparison at 571 depends on this.
    lines[at] = router.dump();
    const std::string file = Joined(lines);

    struct Case {
        const char *mode;
        int status;
        const char *vendor;  // r7's vendor afterwards
        std::string message;
    } cases[] = {
        {"fail", 1, "back\\slash", "Router \"0100075a-5a5a-5a5a-5a5a-5a5a5a5a5a5a\" exists with other values"},
        {"skip", 0, "back\\slash", "1 skipped"},
        {"update", 0, "Other", "1 updated"},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.mode);
        const ToolRun run = Import(file, {"--on-existing", c.mode});
        EXPECT_EQ(c.status, run.status) << run.err;
        EXPECT_NE(std::string::npos, (run.out + run.err).find(c.message)) << run.out << run.err;
        // Reads r7's vendor back through the tool's get command, as JSON.
        EXPECT_EQ(c.vendor,
                  Json::parse(Run({"get", "Router", "r7", "vendor", "--json", "--repo", target_}).out)["vendor"]);
    }
    // The update restored the file's date_modify too: the two exports agree.
    EXPECT_EQ(file, Export(target_));
    // An unknown mode is refused with status 2.
    EXPECT_EQ(2, Import(file, {"--on-existing", "sometimes"}).status);
}

TEST_F(Transfer, BatchesCommitAndARunWithSkipGoesOn) {
    std::vector<std::string> lines = Lines(exported_);
    const std::size_t bad = LineWith("\"name\":\"r7\"");  // after 10 status names, 100 interfaces, 7 routers
    const std::string good = lines[bad];
    lines[bad] = "{\"kind\":\"object\",\"class\":\"Router\",\"properties\":{\"name\":42}}";
    // With batches of 50, the 10 existing objects and 90 interfaces (the 100th being eth89) are
    // committed in two batches. r7 is the 118th object, so objects 101 to 117 are rolled back with
    // the bad line.
    const ToolRun run = Import(Joined(lines), {"--batch", "50"});
    EXPECT_EQ(1, run.status);
    // Objects 1-100 (two batches) are in; the line of the 100th object was the last committed.
    const std::size_t hundredth = LineWith("\"name\":\"eth89\"") + 1;
    EXPECT_NE(std::string::npos, run.err.find("line " + std::to_string(bad + 1) + ": Router name: expected a string"))
        << run.err;
    EXPECT_NE(std::string::npos, run.err.find("lines 1-" + std::to_string(hundredth) + " were committed (100 objects)"))
        << run.err;
    {
        // The connection is closed at the end of this block, before the check and the next import
        // run.
        Store target(target_);
        EXPECT_EQ(90, target.Count("Interface"));
        EXPECT_EQ(0, target.Count("Router"));
    }
    ExpectSound(target_);
    lines[bad] = good;
    // The 100 committed objects are skipped, and the rest goes in.
    const ToolRun resumed = Import(Joined(lines), {"--batch", "50", "--on-existing", "skip"});
    EXPECT_EQ(0, resumed.status) << resumed.err;
    EXPECT_EQ(exported_, Export(target_));
    // A batch size of 0 is refused with status 2.
    EXPECT_EQ(2, Import(exported_, {"--batch", "0"}).status);
}

// An import killed part-way leaves what it had committed: nothing in one
// transaction, exactly the batches committed with --batch.
TEST_F(Transfer, KilledPartWay) {
    const std::vector<std::string> lines = Lines(exported_);
    const std::size_t first_object = LineWith("\"kind\":\"object\"");
    // Both passes use the same target: the unbatched pass must leave it as it was, and the batched
    // pass starts from that state.
    for (const bool batched : {false, true}) {
        SCOPED_TRACE(batched ? "--batch 50" : "one transaction");
        const std::string before = Export(target_);
        // One FIFO name per pass, since mkfifo fails if the path exists.
        const std::string fifo = (dir_ / ("fifo" + std::to_string(batched))).string();
        ASSERT_EQ(0, mkfifo(fifo.c_str(), 0600));
        std::vector<std::string> args = {"import", fifo, "--repo", target_};
        if (batched) args.insert(args.end(), {"--batch", "50"});
        // The tool is started first: opening a FIFO for writing blocks until a reader opens it.
        const pid_t pid = zelex_test::StartProgram(ZELEX_TOOL_PATH, args);
        ASSERT_GT(pid, 0);
        const int fd = open(fifo.c_str(), O_WRONLY);
        ASSERT_GE(fd, 0);
        // The classes and 130 objects: two batches and part of a third.
        const std::string part = Joined(std::vector<std::string>(lines.begin(), lines.begin() + first_object + 130));
        // fd stays open, so the tool sees no end of file and waits for more input until it is
        // killed.
        ASSERT_EQ(static_cast<ssize_t>(part.size()), write(fd, part.data(), part.size()));
        // A connection of its own each time: one made before the import
        // created the class would not know it.
        auto interfaces = [this] { return Store(target_).Count("Interface"); };
        if (batched) {
            // Waits up to 200 × 50 ms (10 s) for the second batch to be committed.
            for (int i = 0; i < 200 && interfaces() < 90; ++i)
                std::this_thread::sleep_for(std::chrono::milliseconds(50));
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the tool reads what was written
        kill(pid, SIGKILL);
        // The test expects WaitForChild to report the kill as 128 plus the signal number.
        EXPECT_EQ(128 + SIGKILL, zelex_test::WaitForChild(pid));
        close(fd);
        if (batched) {
            // The third batch's 30 objects were never committed.
            EXPECT_EQ(90, interfaces());  // status names and 90 interfaces: 100 objects
            const ToolRun resumed = Run({"import", file_, "--repo", target_, "--on-existing", "skip"});
            EXPECT_EQ(0, resumed.status) << resumed.err;
            EXPECT_EQ(exported_, Export(target_));
        } else {
            EXPECT_EQ(before, Export(target_));
        }
        ExpectSound(target_);
    }
}

// Runs the tool with files limited to `bytes` (a full disk: writes past it
// fail with EFBIG); *err gets its standard error.
int RunWithFileLimit(const std::vector<std::string> &args, rlim_t bytes, std::string *err,
                     const std::filesystem::path &err_file) {
    std::vector<std::string> words = {ZELEX_TOOL_PATH};
    words.insert(words.end(), args.begin(), args.end());
    std::vector<char *> argv;
    for (std::string &w : words) argv.push_back(w.data());
    argv.push_back(nullptr);
    const pid_t pid = fork();
    if (pid == 0) {
        const int fd = open(err_file.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        dup2(fd, STDERR_FILENO);
        const struct rlimit limit = {bytes, bytes};
        setrlimit(RLIMIT_FSIZE, &limit);
        signal(SIGXFSZ, SIG_IGN);
        execv(argv[0], argv.data());
        _exit(127);
    }
    const int status = zelex_test::WaitForChild(pid);
    *err = zelex_test::ReadFile(err_file);
    return status;
}

TEST_F(Transfer, FullDisk) {
    const std::string before = Export(target_);
    std::string err;
    // A limit equal to the target's current size leaves it no room to grow.
    const rlim_t size = static_cast<rlim_t>(std::filesystem::file_size(target_));
    EXPECT_EQ(1, RunWithFileLimit({"import", file_, "--repo", target_}, size, &err, dir_ / "err"));
    EXPECT_NE(std::string::npos, err.find("error 54")) << err;
    EXPECT_NE(std::string::npos, err.find("nothing was imported")) << err;
    EXPECT_EQ(before, Export(target_));
    ExpectSound(target_);

    const std::string out = (dir_ / "out" / "export.jsonl").string();
    std::filesystem::create_directory(dir_ / "out");
    // 64 << 10 = 65536 bytes for the export file.
    EXPECT_EQ(1, RunWithFileLimit({"export", "--repo", source_, "-o", out}, 64 << 10, &err, dir_ / "err"));
    EXPECT_NE(std::string::npos, err.find("writing " + out + ": File too large")) << err;
    // The directory is otherwise empty, so only the output file could appear in it.
    EXPECT_TRUE(std::filesystem::is_empty(dir_ / "out"));  // no half file left
}

TEST_F(Transfer, ProgressOnlyOnATerminal) {
    // The setting is inherited by every tool run started below, and is removed at the end of the
    // test.
    setenv("ZELEX_PROGRESS_AFTER_MS", "0", 1);
    const ToolRun piped = Run({"export", "--repo", source_, "-o", (dir_ / "a.jsonl").string()});
    EXPECT_EQ(0, piped.status);
    EXPECT_EQ("", piped.err);  // stderr is a file here
    const ToolRun imported = Run({"import", (dir_ / "a.jsonl").string(), "--repo", target_});
    EXPECT_EQ(0, imported.status);
    EXPECT_EQ("", imported.err);

    // On a terminal: the progress line.
    int master = -1;
    // forkpty gives the child the pty's slave side as its terminal; the parent reads everything
    // the child prints from `master`.
    const pid_t pid = forkpty(&master, nullptr, nullptr, nullptr);
    ASSERT_GE(pid, 0);
    if (pid == 0) {
        execl(ZELEX_TOOL_PATH, ZELEX_TOOL_PATH, "export", "--repo", source_.c_str(), "-o", (dir_ / "b.jsonl").c_str(),
              "--plain", static_cast<char *>(nullptr));
        _exit(127);
    }
    std::string screen;
    char buffer[4096];
    // Reads until the child's side closes; on Linux the master then returns an error instead of 0,
    // which also ends the loop.
    for (ssize_t n; (n = read(master, buffer, sizeof buffer)) > 0;) screen.append(buffer, static_cast<std::size_t>(n));
    close(master);
    EXPECT_EQ(0, zelex_test::WaitForChild(pid));
    // The carriage return shows the progress line being redrawn in place.
    EXPECT_NE(std::string::npos, screen.find("\rexport: ")) << screen;
    EXPECT_NE(std::string::npos, screen.find(" objects, ")) << screen;
    EXPECT_NE(std::string::npos, screen.find("/s, about ")) << screen;
    unsetenv("ZELEX_PROGRESS_AFTER_MS");
}

}  // namespace
