#pragma once

#include <QCoreApplication>

#include <filesystem>
#include <memory>
#include <optional>

// What every mode does first. The application object is given the program
// name alone, so that Qt can neither take nor change the user's arguments;
// the user's translation is installed at once, before any text is made.
// A window's application never quits on its own when its last window
// closes: the run ends when the end is asked for.
class ProgramStart
{
public:
    enum class Kind
    {
        Console, // a QCoreApplication: no window, no font
        Window   // a QApplication
    };
    ProgramStart(char* programName, Kind kind);
    ~ProgramStart();
    ProgramStart(const ProgramStart&) = delete;
    ProgramStart& operator=(const ProgramStart&) = delete;

    QCoreApplication& application() const { return *m_application; }

private:
    // Qt keeps a reference to them for the application's life.
    int m_argc = 1;
    char* m_argv[2];
    std::unique_ptr<QCoreApplication> m_application;
};

// The title of the captions and messages: the executable's name, or the
// program name as the system gave it when the executable's path is unknown.
void setTitleOfProgram(const std::optional<std::filesystem::path>& executable,
                       const char* programName);
