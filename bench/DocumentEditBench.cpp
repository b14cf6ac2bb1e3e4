// Cost of the JSON and XML edit tasks on 5 MB documents with 100 edits each, against
// loading and printing the same document with the same library and nothing else (read the
// file, parse, print, write the file). The XML task reads with expat and writes its edits
// into the file's own bytes: its reference is expat's parse and writing the bytes, and, as
// before, tinyxml2's parse and print. Runs all alternately and prints medians and ratios.
#include "BenchFiles.h"
#include "Timing.h"
#include "base/WholeFile.h"
#include "base/Logger.h"
#include "tasks/documents/ModifyJsonTask.h"
#include "tasks/documents/ModifyXmlTask.h"

#include <expat.h>
#include <json/json.h>
#include <tinyxml2.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <string>
#include <vector>

#pragma GCC diagnostic ignored "-Wdeprecated-declarations"

using namespace kickoff;
using kickoff::bench::Median;
using kickoff::bench::RoundsArgument;
using kickoff::bench::TempFilePath;
using kickoff::bench::WriteOrExit;
using kickoff::bench::Seconds;

namespace {

constexpr int kItems = 45000;  // about 5 MB in either format
constexpr int kEdits = 100;

// Builds one object per line, with values derived from the index alone, so every run of the
// program measures the same text. Item 100, for example, gets the name "item number 100" and the
// weight 100 % 97 = 3.
std::string MakeJson()
{
    std::string text = "{\"meta\": {\"version\": 1}, \"items\": [\n";
    for (int i = 0; i < kItems; ++i) {
        // The last item ends without a comma, because the strict reader used by the reference
        // below rejects a trailing one.
        text += "  {\"id\": " + std::to_string(i) + ", \"name\": \"item number " + std::to_string(i) +
                "\", \"enabled\": true, \"tags\": [\"alpha\", \"beta\", \"gamma\"], \"weight\": " +
                std::to_string(i % 97) + "}" + (i + 1 < kItems ? ",\n" : "\n");
    }
    return text + "]}\n";
}

// Holds the same items as the JSON text, but with id, enabled and weight as attributes, so that an
// edit can address an attribute instead of an element's text.
std::string MakeXml()
{
    std::string text = "<?xml version=\"1.0\"?>\n<catalog version=\"1\">\n";
    for (int i = 0; i < kItems; ++i) {
        text += "  <item id=\"" + std::to_string(i) + "\" enabled=\"true\" weight=\"" + std::to_string(i % 97) +
                "\"><name>item number " + std::to_string(i) + "</name><tags>alpha beta gamma</tags></item>\n";
    }
    return text + "</catalog>\n";
}

// One line of the printed table. Both times are medians in seconds and become milliseconds only
// when printed.
struct Row {
    const char* name;
    double task;
    double reference;
};

}  // namespace

int main(int argc, char** argv)
{
    const int rounds = RoundsArgument(argc, argv, 7);
    const std::wstring jsonPath = TempFilePath(L"kickoff-bench.json");
    const std::wstring xmlPath = TempFilePath(L"kickoff-bench.xml");
    const std::string json = MakeJson();
    const std::string xml = MakeXml();

    KeyValuePairs jsonEdits;
    KeyValuePairs xmlEdits;
    for (int e = 0; e < kEdits; ++e) {
        // Spreads the edits evenly over the whole document: the step is 45000 / 100 = 450, so edit
        // 0 names index 0 and edit 99 names index 44550, still below kItems. Each edit has an
        // index of its own.
        const int item = e * (kItems / kEdits);
        jsonEdits.emplace_back(L"items[" + std::to_wstring(item) + L"].name", L"edited " + std::to_wstring(e));
        xmlEdits.emplace_back(L"catalog/item[" + std::to_wstring(item) + L"]@weight", std::to_wstring(e));
    }
    const GameFolder game = GameFolder::OfProgram();
    // Both tasks are built once, outside the timing, and run again in every round on the same
    // paths. The loop therefore has to put the unedited document back before each run.
    ModifyJsonTask jsonTask(1, L"json_1", {jsonPath, jsonEdits}, game);
    ModifyXmlTask xmlTask(2, L"xml_2", {xmlPath, xmlEdits}, game);

    auto jsonReference = [&] {
        std::string bytes;
        (void)ReadWholeFile(jsonPath, bytes);
        Json::Value root;
        Json::Reader reader(Json::Features::strictMode());
        // The final false turns off the collecting of comments, so the reference does not pay for
        // work the generated document has no use for.
        reader.parse(bytes.data(), bytes.data() + bytes.size(), root, false);
        WriteOrExit(jsonPath, Json::StyledWriter().write(root));
    };
    auto xmlReference = [&] {
        std::string bytes;
        (void)ReadWholeFile(xmlPath, bytes);
        tinyxml2::XMLDocument document;
        document.Parse(bytes.data(), bytes.size());
        tinyxml2::XMLPrinter printer;
        document.Accept(&printer);
        // CStrSize counts the terminating null, so one is subtracted to keep that byte out of the
        // file.
        WriteOrExit(xmlPath, std::string(printer.CStr(), static_cast<std::size_t>(printer.CStrSize() - 1)));
    };

    // No handlers are registered, so this times the bare parse between reading and writing the
    // bytes. XML_TRUE marks the buffer as the final piece, since the whole document goes in with
    // one call.
    auto expatReference = [&] {
        std::string bytes;
        (void)ReadWholeFile(xmlPath, bytes);
        XML_Parser parser = XML_ParserCreate(nullptr);
        XML_Parse(parser, bytes.data(), static_cast<int>(bytes.size()), XML_TRUE);
        XML_ParserFree(parser);
        WriteOrExit(xmlPath, bytes);
    };

    std::vector<double> jsonTaskTimes, jsonReferenceTimes, xmlTaskTimes, xmlReferenceTimes, expatReferenceTimes;
    for (int round = 0; round < rounds; ++round) {
        // Every measured run starts from the same generated document.
        WriteOrExit(jsonPath, json);
        jsonTaskTimes.push_back(Seconds([&] { jsonTask.Run(); }));
        // The rewrite stays outside Seconds, so restoring the document never counts towards a
        // measured time.
        WriteOrExit(jsonPath, json);
        jsonReferenceTimes.push_back(Seconds(jsonReference));
        WriteOrExit(xmlPath, xml);
        xmlTaskTimes.push_back(Seconds([&] { xmlTask.Run(); }));
        WriteOrExit(xmlPath, xml);
        xmlReferenceTimes.push_back(Seconds(xmlReference));
        WriteOrExit(xmlPath, xml);
        expatReferenceTimes.push_back(Seconds(expatReference));
    }
    DeleteFileW(jsonPath.c_str());
    DeleteFileW(xmlPath.c_str());

    // The XML task's times serve two rows, one for each reference. Median sorts its own copy, so
    // the second use sees the same samples.
    const Row rows[] = {{"json", Median(jsonTaskTimes), Median(jsonReferenceTimes)},
                        {"xml", Median(xmlTaskTimes), Median(expatReferenceTimes)},
                        {"xml/tiny", Median(xmlTaskTimes), Median(xmlReferenceTimes)}};
    std::printf("document  size MB  edits  rounds  task ms  load+print ms  ratio (target <= 1.05)\n");
    for (const Row& row : rows) {
        // The first letter of the row's name selects the document: "json" takes the JSON size,
        // while "xml" and "xml/tiny" both take the XML size. Sizes are in units of 1,000,000
        // bytes.
        const double size = (row.name[0] == 'j' ? json.size() : xml.size()) / 1e6;
        // The ratio is task over reference: 21 ms against 20 ms prints 1.05.
        std::printf("%-8s  %7.2f  %5d  %6d  %7.1f  %13.1f  %5.2f\n", row.name, size, kEdits, rounds, row.task * 1000,
                    row.reference * 1000, row.task / row.reference);
    }
    return 0;
}
