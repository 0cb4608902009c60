/*
 * Checks what Logger and LogThreadSafe put into a log file, and when that file is made, by running
 * each scenario in a child process. A test hands expectInFreshLog a body that configures the log
 * with setLog before the first entry, logs, then inspects the result, mostly through readFile,
 * splitEntries and compareTexts. The order matters, because the configuration counts only until
 * the log is first used. Bodies report through their return value rather than gtest macros, since
 * an assertion failing in the child would not be recorded in the parent.
 */
#include "utility/LogThreadSafe.hpp"
#include "utility/Logger.hpp"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace korvane::utility {
namespace {

namespace fs = std::filesystem;

// The log is process-wide and reads its configuration on first use, so every test runs its
// body in a freshly started copy of this program ("threadsafe" death tests re-execute it),
// whatever the tests before it logged. The body runs in a new temporary folder, which is
// removed afterwards, and returns the empty text on success or a description of what was
// wrong; the child exits with 0 or 1 accordingly and prints that description.
[[noreturn]] void runWithFreshLog(const std::function<std::string()>& body) {
    // mkdtemp overwrites the six X characters in place, so the path has to be a modifiable string;
    // its length stays the same.
    std::string folder = (fs::temp_directory_path() / "lumicorder2-log-XXXXXX").string();
    // Exit code 2 keeps a failed setup apart from a failed body, which gives 1. Both fail the
    // test, as only 0 is accepted.
    if (mkdtemp(folder.data()) == nullptr) {
        std::fputs("cannot make a temporary folder", stderr);
        std::exit(2);
    }
    // The bodies use bare file names such as "test.log", which resolve to the new folder only
    // after this call.
    fs::current_path(folder);
    std::string failure;
    // An exception becomes a failure text, so the folder is still removed and the message still
    // reaches stderr.
    try {
        failure = body();
    } catch (const std::exception& exception) {
        failure = std::string("exception: ") + exception.what();
    }
    // Step out of the folder first, because some systems refuse to remove the current folder of a
    // process.
    fs::current_path(fs::temp_directory_path());
    // With an error code, remove_all does not throw on a file system error, so a failed cleanup
    // cannot change the result of the test.
    std::error_code ignored;
    fs::remove_all(folder, ignored);
    std::fputs(failure.c_str(), stderr);
    std::exit(failure.empty() ? 0 : 1);
}

// The child runs the test again from its start until it reaches this statement, so code ahead of
// the call runs in both processes. The empty pattern accepts whatever the child printed; the exit
// code alone decides.
void expectInFreshLog(const std::function<std::string()>& body) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(runWithFreshLog(body), testing::ExitedWithCode(0), "");
}

// Reads the bytes unchanged. A file that cannot be opened gives the empty text, which splitEntries
// accepts as a log without entries.
std::string readFile(const char* name) {
    std::ifstream file(name, std::ios::binary);
    std::ostringstream text;
    text << file.rdbuf();
    return text.str();
}

// The brackets show where the text starts and ends, even if it is empty or begins with a line
// feed. The result is never empty, so returning it from a body always means failure.
std::string describe(const char* what, const std::string& text) {
    return std::string(what) + ": [" + text + "]";
}

// One parsed entry: the identifier from its "0x" on, and the text up to the next line feed.
struct Entry {
    std::string thread;
    std::string text;
};

// Splits a log into its entries: each is a line feed, "~", the thread identifier written as a
// pointer value (0x and lower-case hexadecimal digits), "~  " and the text. False if the log
// has any other form.
bool splitEntries(const std::string& log, std::vector<Entry>& entries) {
    entries.clear();
    std::size_t at = 0;
    while (at < log.size()) {
        // Near the end of the log fewer than four characters are compared, which counts as a
        // mismatch and not as an error.
        if (log.compare(at, 4, "\n~0x") != 0) {
            return false;
        }
        std::size_t end = at + 4;
        // isxdigit also accepts A to F, hence the second test. The casts are needed because a
        // negative char is not a valid argument for these functions.
        while (end < log.size() && std::isxdigit(static_cast<unsigned char>(log[end])) &&
               !std::isupper(static_cast<unsigned char>(log[end]))) {
            ++end;
        }
        if (end == at + 4 || log.compare(end, 3, "~  ") != 0) {
            return false;
        }
        const std::size_t textStart = end + 3;
        // The last entry has no line feed after it, so npos is cut down to the log size. For
        // "\n~0x1~  earlier run", end is 5, textStart is 8 and next is 19, giving "0x1" and
        // "earlier run".
        const std::size_t next = std::min(log.find('\n', textStart), log.size());
        entries.push_back(
            {log.substr(at + 2, end - at - 2), log.substr(textStart, next - textStart)});
        // The next entry must begin at this line feed, so a text with a line feed of its own is
        // normally reported as malformed.
        at = next;
    }
    return true;
}

// Empty when the log consists of entries with exactly these texts.
std::string compareTexts(const char* fileName, const std::vector<std::string>& expected) {
    // Order and number of entries count; thread identifiers are ignored.
    const std::string log = readFile(fileName);
    std::vector<Entry> entries;
    if (!splitEntries(log, entries)) {
        return describe("malformed log", log);
    }
    std::vector<std::string> texts;
    for (const Entry& entry : entries) {
        texts.push_back(entry.text);
    }
    return texts == expected ? std::string() : describe("unexpected log", log);
}

TEST(Logger, EntriesStartOnANewLineWithTheThreadIdentifier) {
    expectInFreshLog([] {
        LogThreadSafe::setLog("test.log", true);
        Logger() << "first " << 42;
        Logger() << "second";
        // The main thread is still alive while this one runs, so the two cannot have the same
        // identifier. Joining ensures the entry is complete before the file is read.
        std::thread([] { Logger() << "third"; }).join();
        const std::string log = readFile("test.log");
        std::vector<Entry> entries;
        if (!splitEntries(log, entries) || entries.size() != 3 || entries[0].text != "first 42" ||
            entries[1].text != "second" || entries[2].text != "third") {
            return describe("unexpected log", log);
        }
        // The same thread gives the same identifier, another thread another one.
        if (entries[0].thread != entries[1].thread || entries[0].thread == entries[2].thread) {
            return describe("wrong identifiers", log);
        }
        return std::string();
    });
}

TEST(Logger, AppendingLogKeepsWhatTheFileHeldAndAReplacingOneDoesNot) {
    for (const bool isAppended : {true, false}) {
        SCOPED_TRACE(isAppended);
        expectInFreshLog([isAppended] {
            // The temporary stream closes the file at the end of the statement, before the log
            // opens it. The content has the form of an entry so that splitEntries accepts it when
            // it is kept.
            std::ofstream("test.log", std::ios::binary) << "\n~0x1~  earlier run";
            LogThreadSafe::setLog("test.log", true, isAppended);
            Logger() << "this run";
            return isAppended ? compareTexts("test.log", {"earlier run", "this run"})
                              : compareTexts("test.log", {"this run"});
        });
    }
}

TEST(Logger, ValuesAreWrittenInTheFixedForms) {
    expectInFreshLog([] {
        LogThreadSafe::setLog("test.log", true);
        // A locale with a decimal comma and digit grouping must not reach the entries.
        struct GermanNumbers : std::numpunct<char> {
            char do_decimal_point() const override { return ','; }

            char do_thousands_sep() const override { return '.'; }

            std::string do_grouping() const override { return "\3"; }
        };
        // The locale owns the facet and deletes it. It becomes global before the first entry, so a
        // log that followed it would write 1.5 with a comma and 1234567 as 1.234.567.
        std::locale::global(std::locale(std::locale::classic(), new GermanNumbers));
        Logger() << true << ' ' << false;
        // Floating-point values get six decimals, so 0.1234567 is rounded to 0.123457, while the
        // integer stays ungrouped.
        Logger() << 1.5f << ' ' << 2.0 << ' ' << 0.1234567 << ' ' << -3.0f << ' ' << 1234567;
        // A null C string must appear as the text nullcp, with the values around it intact.
        Logger() << "a" << static_cast<const char*>(nullptr) << "b";
        char mutableText[] = "plain";
        Logger() << mutableText << ' ' << std::string("string");
        return compareTexts(
            "test.log", {"true false", "1.500000 2.000000 0.123457 -3.000000 1234567", "a nullcp b",
                         "plain string"});
    });
}

TEST(Logger, NothingIsWrittenWhileTheLogIsOff) {
    expectInFreshLog([] {
        LogThreadSafe::setLog("test.log", false);
        Logger log;
        log << "ignored " << 5;
        // Taken while the logger is still alive, to show that it does not even collect text when
        // the log is off.
        const std::string collected = log.getText();
        LogThreadSafe::log("also ignored");
        if (LogThreadSafe::isLogging()) {
            return std::string("log is on");
        }
        if (!collected.empty()) {
            return describe("collected", collected);
        }
        // A default-constructed iterator marks the end, so any difference means that the folder
        // holds a file.
        if (fs::directory_iterator(".") != fs::directory_iterator()) {
            return std::string("a file was made");
        }
        return std::string();
    });
}

TEST(Logger, EmptyEntriesWriteNothing) {
    expectInFreshLog([] {
        LogThreadSafe::setLog("test.log", true);
        if (!LogThreadSafe::isLogging()) {
            return std::string("log is off");
        }
        // The first use made the file; empty loggers and texts add nothing to it.
        if (!fs::exists("test.log") || fs::file_size("test.log") != 0) {
            return std::string("no empty file after the first use");
        }
        { Logger log; }
        Logger() << "";
        Logger() << std::string();
        LogThreadSafe::log("");
        // A real entry at the end shows that the empty ones left neither a prefix nor a line feed
        // behind.
        Logger() << "only";
        return compareTexts("test.log", {"only"});
    });
}

TEST(Logger, NamesTheFileAsConfigured) {
    struct Case {
        const char* name;
        std::function<void()> configure;
        const char* fileName;
    };

    const Case cases[] = {
        {"emptyName", [] { LogThreadSafe::setLog("", true); }, "LogThreadSafe.Log"},
        {"neverNamed", [] { LogThreadSafe::setLog(nullptr, true); }, "LogThreadSafe.Log"},
        {"nullKeepsTheName",
         [] {
             // The name is given while the log is off; the second call switches it on and passes
             // no name, so the first name must survive.
             LogThreadSafe::setLog("named.log", false);
             LogThreadSafe::setLog(nullptr, true);
         },
         "named.log"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        expectInFreshLog([&c] {
            c.configure();
            Logger() << "entry";
            std::vector<std::string> files;
            for (const fs::directory_entry& entry : fs::directory_iterator(".")) {
                files.push_back(entry.path().filename().string());
            }
            // Exactly one file may exist, so an extra file fails the test as well as a wrong name.
            if (files != std::vector<std::string>{c.fileName}) {
                return std::string("wrong files, first: ") + (files.empty() ? "" : files[0]);
            }
            return readFile(c.fileName).find("~  entry") != std::string::npos
                       ? std::string()
                       : std::string("entry missing");
        });
    }
}

TEST(Logger, ConfigurationIsReadOnFirstUseAndReplacesAnEarlierLog) {
    expectInFreshLog([] {
        // This text lacks the entry prefix, so if any of it were kept the log would be reported as
        // malformed.
        std::ofstream("first.log") << "earlier run";
        LogThreadSafe::setLog("first.log", true);
        Logger() << "one";
        // Too late: the log is made already.
        LogThreadSafe::setLog("second.log", false);
        Logger() << "two";
        if (fs::exists("second.log")) {
            return std::string("second file made");
        }
        return compareTexts("first.log", {"one", "two"});
    });
}

TEST(Logger, EntriesOfManyThreadsNeverInterleave) {
    expectInFreshLog([] {
        LogThreadSafe::setLog("test.log", true);
        constexpr int threadCount = 4;
        constexpr int entryCount = 200;
        std::vector<std::thread> threads;
        for (int t = 0; t < threadCount; ++t) {
            // The number is captured by value because t changes, and then ends, while the threads
            // are still running.
            threads.emplace_back([t] {
                for (int i = 0; i < entryCount; ++i) {
                    Logger() << "thread " << t << " entry " << i << " of a longer text";
                }
            });
        }
        for (std::thread& thread : threads) {
            thread.join();
        }
        const std::string log = readFile("test.log");
        std::vector<Entry> entries;
        if (!splitEntries(log, entries)) {
            return std::string("malformed log");
        }
        // next[t] is the entry number expected from thread t, so a lost, repeated or reordered
        // entry shows up as a different text.
        std::vector<int> next(threadCount, 0);
        for (const Entry& entry : entries) {
            // Position 7 follows "thread ", so "thread 2 entry 5" gives 2. One digit is enough
            // only while threadCount is at most 10.
            const int t = entry.text.size() > 7 ? entry.text[7] - '0' : -1;
            if (t < 0 || t >= threadCount) {
                return describe("broken entry", entry.text);
            }
            // Each thread's entries appear whole and in the order it wrote them.
            const std::string expected = "thread " + std::to_string(t) + " entry " +
                                         std::to_string(next[t]++) + " of a longer text";
            if (entry.text != expected) {
                return describe("broken entry", entry.text);
            }
        }
        // Entries lost at the end of a thread's output cause no mismatch above; only the final
        // count reveals them.
        for (int t = 0; t < threadCount; ++t) {
            if (next[t] != entryCount) {
                return std::string("entries missing");
            }
        }
        return std::string();
    });
}

}  // namespace
}  // namespace korvane::utility
