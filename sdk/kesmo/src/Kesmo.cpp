// Kesmo over spdlog: one process-wide logger, configured by the first Init, dropped by the last
// Fini.
#include "Kesmo.h"

#include <cstdarg>
#include <cstdio>
#include <fstream>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <spdlog/logger.h>
#include <spdlog/sinks/basic_file_sink.h>
#include <spdlog/sinks/stdout_sinks.h>

#include "vrt/KeyValueLines.h"
#include "vrt/ProgramFolder.h"
#include "vrt/RepeatedLines.h"

namespace {

// Formats printf-style messages and sends them to a shared spdlog logger. Kesmo_Init reads a
// properties file and builds the logger from it; Kesmo_Write fetches the logger together with its
// repeat counter, filters by level, then by repetition, and only then formats. A write with no
// logger present builds a default one. This mutex guards the three variables below; writers take
// shared copies under it and log after releasing it, so a logger dropped by Kesmo_Fini lives until
// its last writer is done.
std::mutex g_mutex;
// Init, Init, Fini leaves 1 and keeps the logger. A default logger made by a write is not counted,
// so the first Init still replaces it.
int g_initCount = 0;
std::shared_ptr<spdlog::logger> g_logger;
// The repeated lines of the current logger's log, counted afresh for each log.
std::shared_ptr<vrt::RepeatedLines> g_repeated;

// Values outside 0 to 4, negative ones included, become critical.
spdlog::level::level_enum ToSpdLevel(int32_t level)
{
    switch (level) {
        case 0:
            return spdlog::level::trace;
        case 1:
            return spdlog::level::debug;
        case 2:
            return spdlog::level::info;
        case 3:
            return spdlog::level::warn;
        case 4:
            return spdlog::level::err;
        default:
            return spdlog::level::critical;
    }
}

std::map<std::string, std::string> ReadProperties(const std::string& name)
{
    std::ifstream in(name);
    // A bare name is tried in the working directory first, then beside the program; a name with a
    // slash is tried only as given.
    if (!in && name.find('/') == std::string::npos) {
        in.open(vrt::ProgramFolder() + "/" + name);
    }
    return vrt::ReadKeyValueLines(in);
}

std::shared_ptr<spdlog::logger> MakeLogger(const std::map<std::string, std::string>& props)
{
    std::vector<spdlog::sink_ptr> sinks;
    const auto file = props.find("kesmo.file");
    if (file != props.end() && !file->second.empty()) {
        sinks.push_back(std::make_shared<spdlog::sinks::basic_file_sink_mt>(file->second));
    }
    const auto console = props.find("kesmo.console");
    // Without the key, stderr serves only when there is no file; with it, only the exact text
    // "true" turns stderr on.
    const bool wantConsole = console != props.end() ? console->second == "true" : sinks.empty();
    if (wantConsole) {
        sinks.push_back(std::make_shared<spdlog::sinks::stderr_sink_mt>());
    }
    auto logger = std::make_shared<spdlog::logger>("kesmo", sinks.begin(), sinks.end());
    int level = 2;
    const auto lv = props.find("kesmo.level");
    if (lv != props.end()) {
        level = std::atoi(lv->second.c_str());
    }
    logger->set_level(ToSpdLevel(level));
    logger->flush_on(spdlog::level::trace);
    logger->set_pattern("%Y-%m-%d %H:%M:%S.%e %l %v");
    return logger;
}

// The caller holds g_mutex. Logger and counter change together, and null clears both.
void UseLogger(std::shared_ptr<spdlog::logger> logger)
{
    g_logger = std::move(logger);
    g_repeated = g_logger ? std::make_shared<vrt::RepeatedLines>() : nullptr;
}

std::shared_ptr<spdlog::logger> CurrentLogger(std::shared_ptr<vrt::RepeatedLines>& repeated)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (!g_logger) {
        // With no file named, this default writes warnings and worse to stderr.
        UseLogger(MakeLogger({{"kesmo.level", "3"}}));
    }
    repeated = g_repeated;
    return g_logger;
}

}  // namespace

extern "C" int32_t Kesmo_Init(const char* configName, int32_t)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initCount++ == 0) {
        UseLogger(MakeLogger(ReadProperties(configName != nullptr ? configName : "")));
    }
    return 0;
}

extern "C" void Kesmo_Fini(void)
{
    std::lock_guard<std::mutex> lock(g_mutex);
    if (g_initCount > 0 && --g_initCount == 0) {
        UseLogger(nullptr);
    }
}

extern "C" void Kesmo_Write(int32_t level, const char* module, const char* format, ...)
{
    if (format == nullptr) {
        return;
    }
    std::shared_ptr<vrt::RepeatedLines> repeated;
    auto logger = CurrentLogger(repeated);
    const auto spdLevel = ToSpdLevel(level);
    if (!logger->should_log(spdLevel)) {
        return;
    }
    const char* tag = module != nullptr ? module : "";
    long heldBack = 0;
    // The key is the unformatted text, so messages differing only in their arguments count as
    // repeats.
    if (!repeated->Pass(std::string(tag) + " " + format, heldBack)) {
        return;
    }
    // Longer messages are cut to 4095 bytes plus the terminator.
    char text[4096];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof(text), format, args);
    va_end(args);
    // The text goes in as an argument, so braces in it are not read as placeholders.
    logger->log(spdLevel, "[{}] {}", tag, vrt::RepeatedLines::WithHeldBack(text, heldBack));
}
