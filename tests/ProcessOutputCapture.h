// What this process writes on its standard output and error streams while the object lives: the
// log every layer writes there, as an operator's log file gets it. One object at a time.
#pragma once

#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>

class ProcessOutputCapture {
public:
    ProcessOutputCapture()
    {
        char path[] = "/tmp/process_output_XXXXXX";
        m_fd = mkstemp(path);
        m_path = path;
        std::fflush(stdout);
        std::fflush(stderr);
        m_savedOut = dup(STDOUT_FILENO);
        m_savedErr = dup(STDERR_FILENO);
        dup2(m_fd, STDOUT_FILENO);
        dup2(m_fd, STDERR_FILENO);
    }
    ~ProcessOutputCapture()
    {
        Restore();
        close(m_fd);
        unlink(m_path.c_str());
    }
    ProcessOutputCapture(const ProcessOutputCapture&) = delete;
    ProcessOutputCapture& operator=(const ProcessOutputCapture&) = delete;

    // Ends the capture and returns what was written.
    std::string Finish()
    {
        Restore();
        std::ifstream file(m_path);
        return std::string(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
    }

private:
    void Restore()
    {
        if (m_savedOut < 0)
            return;
        std::fflush(stdout);
        std::fflush(stderr);
        dup2(m_savedOut, STDOUT_FILENO);
        dup2(m_savedErr, STDERR_FILENO);
        close(m_savedOut);
        close(m_savedErr);
        m_savedOut = m_savedErr = -1;
    }

    int m_fd = -1;
    int m_savedOut = -1;
    int m_savedErr = -1;
    std::string m_path;
};
