// What is installed beside the zelex tool: its manual page, made from the
// help texts it prints, and its bash completion, run as bash runs it.
#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "support/temp_dir.h"
#include "tools/tool_run.h"
#include "zelex.h"

namespace {

using tool_test::Quote;
using tool_test::Zelex;

// The verbs that "zelex --help" lists.
std::vector<std::string> ListedVerbs() {
    // Scans the top-level help for the "verbs:" line and takes the first word of each following
    // line indented by two spaces, stopping at the first line without that indent.
    std::istringstream text(Zelex({"--help"}).out);
    std::vector<std::string> verbs;
    bool in_list = false;
    for (std::string line; std::getline(text, line);) {
        if (line == "verbs:") {
            in_list = true;
        } else if (in_list && line.rfind("  ", 0) == 0) {
            // Example: "  init   create a repository" gives "init"; with no later space the whole
            // rest of the line is taken.
            verbs.push_back(line.substr(2, line.find(' ', 2) - 2));
        } else if (in_list) {
            break;
        }
    }
    return verbs;
}

// Each help text is in the page line for line, unfilled, in a section of
// its own for each verb.
TEST(HelpFiles, ManualPageHoldsTheHelpTexts) {
    // ZELEX_MAN_PAGE is the path of the generated page.
    const std::string page = zelex_test::ReadFile(ZELEX_MAN_PAGE);
    ASSERT_NE(std::string::npos, page.find(".TH ZELEX 1")) << page.substr(0, 200);
    auto expect_text = [&](const std::string &help) {
        std::istringstream lines(help);
        for (std::string line; std::getline(lines, line);) {
            std::string roff;
            // Each backslash is written as roff's \e, which is how the page must spell a literal
            // backslash.
            for (char c : line) roff += c == '\\' ? std::string("\\e") : std::string(1, c);
            // Newlines on both sides require a match of the whole line.
            EXPECT_NE(std::string::npos, page.find("\n" + roff + "\n")) << line;
        }
    };
    expect_text(Zelex({"--help"}).out);
    const std::vector<std::string> verbs = ListedVerbs();
    ASSERT_FALSE(verbs.empty());
    for (const std::string &verb : verbs) {
        SCOPED_TRACE(verb);
        // Each verb needs a subsection heading followed at once by .nf, so its help lines are not
        // filled.
        EXPECT_NE(std::string::npos, page.find("\n.SS " + verb + "\n.nf\n"));
        expect_text(Zelex({"help", verb}).out);
    }
}

class Completion : public ::testing::Test {
protected:
    void SetUp() override {
        // Makes the repository with the tool, then connects directly to add three Router objects
        // for the completion to offer.
        ASSERT_EQ(0, Zelex({"init", repo_, "--schema", tool_test::SampleSchema()}).status);
        ASSERT_EQ(0, ZELRV_Kernel_Start("tool-test", &kernel_, 0));
        ASSERT_EQ(0, ZELRV_Repository_Connect(kernel_, repo_.c_str(), &repository_, nullptr, nullptr));
        for (const char *name : {"core-1", "core-2", "edge-1"}) {
            ZELRV_PropertyList *list = nullptr;
            ASSERT_EQ(0, ZELRV_PropertyList_Allocate(&list, 3));
            const unsigned char uuid[16] = {static_cast<unsigned char>(name[5])};
            ZELRV_PropertyList_Add(list, "uuid", ZELRV_TYPE_UUID, 16, uuid, 0);
            // 6 is the length of every name used here, without the terminator.
            ZELRV_PropertyList_Add(list, "name", ZELRV_TYPE_STRING, 6, name, 0);
            ZELRV_PropertyList_Add(list, "ip_address", ZELRV_TYPE_STRING, 3, "1.2", 0);
            EXPECT_EQ(0, ZELRV_Object_Create(repository_, "Router", list));
            ZELRV_PropertyList_Free(&list);
        }
    }
    // Both calls take the handles' addresses.
    void TearDown() override {
        ZELRV_Repository_Disconnect(&repository_);
        ZELRV_Kernel_Stop(&kernel_);
    }

    // What bash offers for the command line `line` (words split at blanks
    // and "=", as bash splits them), the cursor at its end.
    std::string Offers(const std::string &line) {
        std::vector<std::string> words;
        std::string word;
        for (char c : line) {
            if (c == ' ' || c == '=') {
                if (!word.empty()) words.push_back(word);
                word.clear();
                // "=" becomes a word of its own, so "location=x" is three words, as bash splits
                // it.
                if (c == '=') words.push_back("=");
            } else {
                word += c;
            }
        }
        // The last word is pushed even when empty; e.g. "zelex --repo=x " gives zelex, --repo, =,
        // x, "" and COMP_CWORD 4.
        words.push_back(word);  // the word being completed, maybe ""
        std::string array;
        for (const std::string &w : words) array += " " + Quote(w);
        // The tool's folder goes first on PATH, so a zelex run by name inside bash is this tool.
        const std::string tool_dir = std::string(ZELEX_TOOL_PATH).substr(0, std::string(ZELEX_TOOL_PATH).rfind('/'));
        // Offers are sorted and each is followed by a space; an empty COMPREPLY still prints one
        // empty line, which becomes the single " " expected for nothing offered.
        const std::string script = "source " + Quote(ZELEX_COMPLETION) + "; COMP_WORDS=(" + array +
                                   "); COMP_CWORD=" + std::to_string(words.size() - 1) +
                                   "; _zelex; printf '%s\\n' \"${COMPREPLY[@]}\" | sort | tr '\\n' ' '";
        // Errors from bash or the script land in the output and make the comparison fail.
        const std::string command = "PATH=" + Quote(tool_dir) + ":$PATH bash -c " + Quote(script) + " 2>&1";
        std::string out;
        FILE *pipe = popen(command.c_str(), "r");
        if (pipe == nullptr) return out;
        char buffer[4096];
        // Reads until the child closes its output.
        for (std::size_t n; (n = std::fread(buffer, 1, sizeof buffer, pipe)) > 0;) out.append(buffer, n);
        pclose(pipe);
        return out;
    }

    zelex_test::TempDir dir_;
    std::string repo_ = (dir_ / "net.zrep").string();
    ZELRV_Kernel *kernel_ = nullptr;
    ZELRV_Repository *repository_ = nullptr;
};

TEST_F(Completion, VerbsClassesObjectsAndProperties) {
    // Prefix naming the test repository ahead of a verb.
    const std::string r = "zelex --repo " + repo_ + " ";
    const struct {
        std::string line;
        std::string offers;
    } cases[] = {
        {"zelex cl", "classes clp-get clp-set clps "},
        {"zelex help ob", "objects "},
        {r + "objects Ro", "Router "},
        {"zelex objects Ro --repo=" + repo_ + " ", " "},  // no class Ro: nothing to offer
        {r + "show Router co", "core-1 core-2 "},
        {r + "get Router edge-1 ip", "ip_address "},
        {r + "set Router core-1 loc", "location= "},
        {r + "set Router core-1 location=x as", "as_number= "},
        {r + "objects Router ve", "vendor= "},
        {r + "clp-set Router ic", "icon= "},
        {r + "clp-get Router de", "description "},
        {r + "delete Router co", "core-1 core-2 "},
        {r + "delete Router core-1 --d", "--dry-run "},
        {r + "include Router core-1 Ro", "Router "},
        {r + "exclude Router core-1 Router co", "core-1 core-2 "},
        {r + "create Router x ve", "vendor= "},
        {r + "children Router core-1 ve", "vendor= "},
        {r + "subclasses --t", "--tree "},
        {"zelex --v", "--version "},
    };
    // SCOPED_TRACE names the failing command line in each message.
    for (const auto &c : cases) {
        SCOPED_TRACE(c.line);
        EXPECT_EQ(c.offers, Offers(c.line));
    }
}

}  // namespace
