// INI, JSON and XML edits configured in gconfig.ini, run by the real program on files of the
// game folder named by relative paths.
#include "SeatTest.h"

using namespace kickoff::test;

namespace {

using DocumentEditTest = SeatTest;

TEST_F(DocumentEditTest, EditsTheGamesFilesInOrder)
{
    WriteBytes(game.dir() + L"gamepatch\\game.ini", "[Video]\r\nWidth=800\r\n");
    WriteBytes(game.dir() + L"gamepatch\\settings.json", "{\"net\": {\"port\": 1}}");
    WriteBytes(game.dir() + L"gamepatch\\config.xml", "<config><title>Old</title></config>");
    // In the file the second value reads %WINDIR%\\x; the variable is expanded and the doubled
    // backslash becomes one, giving C:\windows\x. The JSON path uses a forward slash and the XML
    // path has spaces around it, and both must still find their files.
    game.WriteConfig(L"[main]\r\nwrite_log=1\r\n"
                     L"[ini_1]\r\nsrc=gamepatch\\game.ini\r\nskv1=Video$Width=1920\r\nskv2=Video$Dir=%WINDIR%\\\\x\r\n"
                     L"[json_2]\r\nsrc=gamepatch/settings.json\r\nnet.port=8080\r\n"
                     L"[xml_3]\r\nsrc = gamepatch\\config.xml \r\nconfig/title=Demo\r\nconfig/missing@a=1\r\n");
    Run();

    wchar_t value[64] = {};
    GetPrivateProfileStringW(L"Video", L"Width", L"", value, 64, (game.dir() + L"gamepatch\\game.ini").c_str());
    EXPECT_STREQ(value, L"1920");
    GetPrivateProfileStringW(L"Video", L"Dir", L"", value, 64, (game.dir() + L"gamepatch\\game.ini").c_str());
    EXPECT_STREQ(value, L"C:\\windows\\x");
    // The file is written out anew with indentation, so the one-line input comes back on several
    // lines, and 8080 stays a number without quotes.
    EXPECT_EQ(ReadBytes(game.dir() + L"gamepatch\\settings.json"),
              "{\n   \"net\" : {\n      \"port\" : 8080\n   }\n}\n");
    EXPECT_NE(ReadBytes(game.dir() + L"gamepatch\\config.xml").find("<title>Demo</title>"), std::string::npos);
    // The missing element costs an error line but does not fail its section: xml_3 still reports
    // success, with Change=1 for the title alone.
    EXPECT_EQ(
        game.ReadLog().lines,
        (std::vector<std::wstring>{
            L"[Info] Kickoff Begin", L"[Info] LoadTask gid=0, Count=3", L"[Info] ini_1 ModifyIni Success",
            L"[Info] json_2 ModifyJson Success, Change=1 Error=183", L"[Error] XML No Find FirstChildElement: missing",
            L"[Info] xml_3 ModifyXml Success, Change=1 Error=183", L"[Info] Kickoff End"}));
}

}  // namespace
