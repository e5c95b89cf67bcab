// A vault folder in a temporary drive folder with the store context filled
// by hand, so the units below the fs_* interface can be tested alone.
#pragma once

#include "context.h"
#include "store_context.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <unistd.h>
#include <vector>

// The context is process-wide, so tests built on this cannot overlap within one process; each must
// leave it blank for the next.
class ContextTest : public ::testing::Test {
protected:
    std::filesystem::path drive;
    std::string vault;
    fs_context *saved = nullptr;

    void SetUp() override
    {
        // mkdtemp writes the final name into this array, so it cannot be a literal.
        char tmpl[] = "/tmp/qvunits-XXXXXX";
        ASSERT_NE(mkdtemp(tmpl), nullptr);
        drive = tmpl;
        vault = (drive / ".Quorvault").string();
        std::filesystem::create_directory(vault);
        saved = fs_ctx;
        fill_store_context(vault, "secret");
    }

    void TearDown() override
    {
        fs_context &c = fs_context_instance;
        free(c.vault_path);
        free(c.index_name);
        free(c.config_name);
        if (c.claim_fd >= 0)
            close(c.claim_fd);
        // Clearing the struct drops the pointers just freed, which a later teardown would
        // otherwise free again.
        c = fs_context{};
        fs_ctx = saved;
        // With an error code, a failed removal does not throw out of the teardown.
        std::error_code ec;
        std::filesystem::remove_all(drive, ec);
    }

    static std::string slurp(const std::string &path)
    {
        std::ifstream in(path, std::ios::binary);
        return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
    }

    static void spit(const std::string &path, const std::string &bytes)
    {
        // Binary mode and truncation make the file exactly the given bytes, NULs included.
        std::ofstream out(path, std::ios::binary | std::ios::trunc);
        out << bytes;
    }
};
