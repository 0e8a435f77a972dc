#include "GorvikHost.h"

#include <dlfcn.h>
#include <unistd.h>

#include <climits>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <sstream>

#include "TestEnv.h"

namespace testpeer {

HostStream::HostStream(GorvikHost& host, const std::string& url) : m_host(host)
{
    m_url.assign(url.begin(), url.end());
    m_url.resize(url.size() + 1, '\0');
    param.nClosed = 1;
    param.pfnData = &HostStream::OnData;
    param.pfnMsg = &HostStream::OnMessage;
    param.pDataUser = this;
    param.pMsgUser = this;
    param.szAppName = m_appName.data();
    param.szUrl = m_url.data();
    param.fScale = 1.0f;
    param.dStart = 0;
    param.dEnd = 0;
}

HostStream::~HostStream()
{
    if (stream != nullptr) {
        Close();
        m_host.m_destroy(stream);
    }
}

int32_t HostStream::Open()
{
    m_closed = false;
    const int32_t r = stream->Open();
    if (r != 0) {
        m_closed = true;
    }
    return r;
}

int32_t HostStream::Close()
{
    const int32_t r = stream->Close();
    m_closed = true;
    return r;
}

int32_t HostStream::SetScale(float scale, int32_t kind)
{
    return stream->SetParam(&scale, kind);
}

void HostStream::OnData(int32_t, int32_t type, void* data, int32_t length, void* user)
{
    auto* self = static_cast<HostStream*>(user);
    if (self->m_closed) {
        ++self->m_afterClose;
    }
    const bool media = type != RVL_DATA_SDP;
    if (self->m_countOnly && media) {
        ++self->m_mediaCount;
        return;  // a long run only counts: no copy, no wake-up of a waiting thread
    }
    {
        // Counted with the copy, so that a waiter that sees the count also sees the bytes.
        std::lock_guard<std::mutex> lock(self->m_mutex);
        const auto* bytes = static_cast<const uint8_t*>(data);
        self->m_data.push_back(
            {type, std::vector<uint8_t>(bytes, bytes + length), std::this_thread::get_id()});
        if (media) {
            ++self->m_mediaCount;
        }
    }
    self->m_changed.notify_all();
}

void HostStream::OnMessage(int32_t, int32_t type, char* text, int32_t length, void* user)
{
    auto* self = static_cast<HostStream*>(user);
    if (self->m_closed) {
        ++self->m_afterClose;
    }
    if (type == RVL_MSG_STREAM_END) {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_messageTexts.emplace_back(text, static_cast<size_t>(length));
        ++self->m_messages;
    } else if (type == GORVIK_MSG_OPEN_FAILED) {
        std::lock_guard<std::mutex> lock(self->m_mutex);
        self->m_openFailureTexts.emplace_back(text, static_cast<size_t>(length));
    }
    self->m_changed.notify_all();
}

std::vector<ReceivedData> HostStream::Data() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_data;
}

bool HostStream::WaitForMedia(size_t count, std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_mediaCount.load() >= count; });
}

std::vector<std::string> HostStream::MessageTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_messageTexts;
}

std::vector<std::string> HostStream::OpenFailureTexts() const
{
    std::lock_guard<std::mutex> lock(m_mutex);
    return m_openFailureTexts;
}

bool HostStream::WaitForMessage(std::chrono::milliseconds timeout) const
{
    std::unique_lock<std::mutex> lock(m_mutex);
    return m_changed.wait_for(lock, timeout, [&] { return m_messages.load() > 0; });
}

GorvikHost::GorvikHost(const std::string& logFile) : m_logFile(logFile)
{
    if (!logFile.empty()) {
        // The plug-in reads "log4cxx.properties" from the working folder.
        char dir[] = "/tmp/gorvikXXXXXX";
        if (mkdtemp(dir) != nullptr) {
            m_workDir = dir;
            char cwd[PATH_MAX];
            m_oldDir = getcwd(cwd, sizeof(cwd)) != nullptr ? cwd : ".";
            std::ofstream(m_workDir + "/log4cxx.properties")
                << "kesmo.file=" << logFile << "\nkesmo.level=2\nkesmo.console=false\n";
            if (chdir(m_workDir.c_str()) != 0) {
                m_workDir.clear();
            }
        }
    }
    const std::string path = testenv::BinDir() + "/libGorvik.so";
    // Kept mapped after dlclose: the leak checker at exit still walks threads that ran its code.
    m_library = dlopen(path.c_str(), RTLD_NOW | RTLD_LOCAL | RTLD_NODELETE);
    if (m_library == nullptr) {
        std::fprintf(stderr, "dlopen %s: %s\n", path.c_str(),
                     dlerror());  // NOLINT(concurrency-mt-unsafe)
        return;
    }
    m_init = reinterpret_cast<PFN_MODULE_Init>(dlsym(m_library, "MODULE_Init"));
    m_uninit = reinterpret_cast<PFN_MODULE_UnInit>(dlsym(m_library, "MODULE_UnInit"));
    m_destroy = reinterpret_cast<PFN_MODULE_Destroy>(dlsym(m_library, "MODULE_Destroy"));
    auto create = reinterpret_cast<PFN_MODULE_Create>(dlsym(m_library, "MODULE_Create"));
    if (m_init != nullptr && m_uninit != nullptr && m_destroy != nullptr && create != nullptr &&
        m_init() == 0) {
        m_create = create;
    }
}

GorvikHost::~GorvikHost()
{
    if (m_create != nullptr) {
        m_uninit();
    }
    if (m_library != nullptr) {
        dlclose(m_library);
    }
    if (!m_workDir.empty()) {
        std::remove((m_workDir + "/log4cxx.properties").c_str());
        rmdir(m_workDir.c_str());
        if (chdir(m_oldDir.c_str()) != 0) {
            std::perror("chdir");
        }
    }
}

std::unique_ptr<HostStream> GorvikHost::NewStream(const std::string& url, uint32_t mode,
                                                  int32_t timeoutMs, int32_t tunnelPort)
{
    std::unique_ptr<HostStream> s(new HostStream(*this, url));
    s->param.uMode = mode;
    s->param.nTimeout = timeoutMs;
    s->param.nTunnelPort = tunnelPort;
    if (m_create(&s->param, &s->stream) != 0) {
        return nullptr;
    }
    return s;
}

std::string GorvikHost::LogText() const
{
    std::ifstream in(m_logFile);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

}  // namespace testpeer
