#include "PackFixture.h"

#include <gtest/gtest.h>

void PackFixture::Put(const std::string& relative, const std::string& content)
{
    testsupport::WriteFile(InSandbox(relative), content);
}

int PackFixture::Pack(const nlohmann::json& manifest, const std::string& args)
{
    Put("manifest.json", manifest.dump(2));
    const bool driver_given = args.find("--driver") != std::string::npos;
    const std::string command = testsupport::ProgramPath("tarnwick-pack") + " build -m " + InSandbox("manifest.json") +
                                " -o " + Package() + (driver_given ? "" : " --no-driver") + " " + args + " 2>" +
                                InSandbox("pack-errors.txt");
    return testsupport::RunCommand(command);
}

nlohmann::json PackFixture::Inspect(const std::string& file)
{
    std::string out;
    const int status = testsupport::RunCommand(testsupport::ProgramPath("tarnwick-pack") + " inspect " + file, &out);
    EXPECT_EQ(status, 0) << out;
    return nlohmann::json::parse(out, nullptr, false);
}

section_table PackFixture::Sections()
{
    section_table table;
    EXPECT_TRUE(ReadSectionTable(Package(), table));
    return table;
}
