// The seam through which core code asks the user something: message boxes and questions,
// file and folder choosers, progress with cancel, the status line, the beep and the failed-check
// dialog. The shell installs the Win32 implementation; tests, batch runs and remote control use
// the headless one, which answers from a scripted queue or with the default button.
#pragma once

#include <atomic>
#include <cstdint>
#include <deque>
#include <mutex>
#include <string>
#include <vector>

namespace molt {

// Message-box styles and answers, with the values of the platform's message box.
enum : uint32_t {
  kMbOk = 0x0,
  kMbOkCancel = 0x1,
  kMbAbortRetryIgnore = 0x2,
  kMbYesNoCancel = 0x3,
  kMbYesNo = 0x4,
  kMbRetryCancel = 0x5,
  kMbTypeMask = 0xF,
  kMbIconError = 0x10,
  kMbIconQuestion = 0x20,
  kMbIconWarning = 0x30,
  kMbIconInformation = 0x40,
  kMbDefButton2 = 0x100,
  kMbDefButton3 = 0x200,
  kMbTaskModal = 0x2000,
};
enum : int32_t {
  kIdOk = 1,
  kIdCancel = 2,
  kIdAbort = 3,
  kIdRetry = 4,
  kIdIgnore = 5,
  kIdYes = 6,
  kIdNo = 7,
};

// Answers of the failed-check dialog (its control ids).
enum class AssertChoice : int32_t {
  kSaveFirst = 6,
  kJustStop = 7,
  kContinue = 2,
  kNeverAgain = 1316,
};

// A file chooser request. `path` holds the start file and receives the choice; `filter` is
// pairs of label and pattern, each followed by a NUL, ended by an extra NUL.
struct FileChoice {
  bool save = false;  // save mode asks before overwriting
  std::string path;
  std::string filter;
  std::string title;
  std::string default_ext;
};

class UiServices {
 public:
  virtual ~UiServices() = default;
  // Shows a message box; returns one of the kId answers.
  virtual int32_t ShowMessage(const char* text, const char* caption, uint32_t style) = 0;
  // File and folder choosers; false when cancelled.
  virtual bool ChooseFile(FileChoice& choice) = 0;
  virtual bool ChooseFolder(const char* title, std::string& folder) = 0;
  // Progress of a long job; Progress returns false once the user asked to cancel.
  virtual void BeginProgress(const char* title, bool can_cancel) = 0;
  virtual bool Progress(double fraction, const char* text) = 0;
  virtual void EndProgress() = 0;
  // The main window's status line.
  virtual void SetStatusText(const char* text) = 0;
  // The status line's current text; empty where there is no status line.
  virtual std::string StatusText() const { return {}; }
  // A system sound (message-box sound type, such as kMbIconWarning).
  virtual void Beep(uint32_t type) = 0;
  // The failed-check dialog with its question text.
  virtual AssertChoice AskAssert(const char* question) = 0;
};

// The installed services (the headless one until something else is installed). Installing
// null restores the headless one. The caller keeps ownership of what it installs.
UiServices& Ui();
UiServices* SetUi(UiServices* services);  // returns what was installed before (may be null)

// Headless services: answers come from a scripted queue, else the default button (the first
// button, or the one a kMbDefButton style names; Continue for failed checks; cancel for
// choosers). Every request is recorded. Safe to use from several threads.
class HeadlessUi : public UiServices {
 public:
  struct Asked {
    std::string kind;  // "message", "file", "folder", "progress", "status", "beep", "assert"
    std::string text;
    std::string caption;
    uint32_t style = 0;
  };
  struct Answer {
    int32_t id = kIdOk;  // message answer or AssertChoice value; kIdOk/kIdCancel for choosers
    std::string path;    // chooser result
  };

  void Script(Answer answer);
  void ScriptId(int32_t id) { Script(Answer{id, {}}); }
  std::vector<Asked> TakeLog();
  std::string status() const;
  // When set, failed-check and message texts are also written to standard error.
  void set_echo(bool echo) { echo_ = echo; }
  // Number of progress updates after which Progress reports a cancel (-1 never).
  void set_cancel_after(int updates) { cancel_after_ = updates; }

  int32_t ShowMessage(const char* text, const char* caption, uint32_t style) override;
  bool ChooseFile(FileChoice& choice) override;
  bool ChooseFolder(const char* title, std::string& folder) override;
  void BeginProgress(const char* title, bool can_cancel) override;
  bool Progress(double fraction, const char* text) override;
  void EndProgress() override;
  void SetStatusText(const char* text) override;
  std::string StatusText() const override { return status(); }
  void Beep(uint32_t type) override;
  AssertChoice AskAssert(const char* question) override;

 private:
  bool Pop(Answer* answer);
  void Record(const char* kind, const char* text, const char* caption, uint32_t style);

  mutable std::mutex mu_;
  std::deque<Answer> script_;
  std::vector<Asked> log_;
  std::string status_;
  bool echo_ = false;
  int cancel_after_ = -1;
  int updates_ = 0;
};

// Installs services for the lifetime of a scope (tests, batch runs).
class ScopedUi {
 public:
  explicit ScopedUi(UiServices* services) : previous_(SetUi(services)) {}
  ~ScopedUi() { SetUi(previous_); }
  ScopedUi(const ScopedUi&) = delete;
  ScopedUi& operator=(const ScopedUi&) = delete;

 private:
  UiServices* previous_;
};

// The default answer of a message box style: the button kMbDefButtonN names, else the first.
int32_t DefaultMessageAnswer(uint32_t style);

}  // namespace molt
