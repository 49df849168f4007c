/*
 * Routes user questions to whatever services SetUi installed, else to a HeadlessUi that lives for
 * the whole process. Each HeadlessUi request locks mu_, logs itself through Record, then takes the
 * next scripted answer through Pop, or a default when the script is empty: the style's default
 * button for messages, false for choosers, Continue for failed checks.
 */
#include "foundation/ui_services.h"

#include <cstdio>

#include "foundation/error_log.h"

namespace molt {
namespace {

HeadlessUi& DefaultUi() {
  static HeadlessUi* ui = new HeadlessUi;  // never destroyed: checks may fail during exit
  return *ui;
}

// Null means nothing is installed; the acquire load in Ui pairs with the exchange in SetUi, so an
// installed object's setup is visible to threads that read it.
std::atomic<UiServices*> installed{nullptr};

}  // namespace

UiServices& Ui() {
  UiServices* ui = installed.load(std::memory_order_acquire);
  return ui ? *ui : DefaultUi();
}

UiServices* SetUi(UiServices* services) {
  return installed.exchange(services, std::memory_order_acq_rel);
}

int32_t DefaultMessageAnswer(uint32_t style) {
  static const int32_t kButtons[][3] = {
      {kIdOk, kIdOk, kIdOk},          {kIdOk, kIdCancel, kIdCancel},
      {kIdAbort, kIdRetry, kIdIgnore}, {kIdYes, kIdNo, kIdCancel},
      {kIdYes, kIdNo, kIdNo},          {kIdRetry, kIdCancel, kIdCancel},
  };
  uint32_t type = style & kMbTypeMask;
  if (type > 5) type = 0;
  // Example: kMbYesNoCancel | kMbDefButton2 picks row 3, column 1, so kIdNo. Types above 5 use the
  // OK row, and with both default-button bits set the third button wins.
  int which = (style & kMbDefButton3) ? 2 : (style & kMbDefButton2) ? 1 : 0;
  return kButtons[type][which];
}

void HeadlessUi::Script(Answer answer) {
  std::lock_guard<std::mutex> lock(mu_);
  script_.push_back(std::move(answer));
}

std::vector<HeadlessUi::Asked> HeadlessUi::TakeLog() {
  std::lock_guard<std::mutex> lock(mu_);
  std::vector<Asked> out;
  out.swap(log_);
  return out;
}

std::string HeadlessUi::status() const {
  std::lock_guard<std::mutex> lock(mu_);
  return status_;
}

// Callers must already hold mu_; an empty script leaves answer untouched.
bool HeadlessUi::Pop(Answer* answer) {
  if (script_.empty()) return false;
  *answer = std::move(script_.front());
  script_.pop_front();
  return true;
}

// Also expects mu_ held; null texts become empty strings, and the ": " separator only appears for
// a non-empty caption.
void HeadlessUi::Record(const char* kind, const char* text, const char* caption, uint32_t style) {
  log_.push_back(Asked{kind, text ? text : "", caption ? caption : "", style});
  if (echo_) std::fprintf(stderr, "[%s] %s%s%s\n", kind, caption ? caption : "",
                          caption && *caption ? ": " : "", text ? text : "");
}

int32_t HeadlessUi::ShowMessage(const char* text, const char* caption, uint32_t style) {
  std::lock_guard<std::mutex> lock(mu_);
  Record("message", text, caption, style);
  Answer answer;
  return Pop(&answer) ? answer.id : DefaultMessageAnswer(style);
}

bool HeadlessUi::ChooseFile(FileChoice& choice) {
  std::lock_guard<std::mutex> lock(mu_);
  // The log's style field carries the save flag as 1 or 0.
  Record("file", choice.path.c_str(), choice.title.c_str(), choice.save ? 1 : 0);
  Answer answer;
  // An empty script or any answer but kIdOk counts as cancel and leaves choice.path unchanged.
  if (!Pop(&answer) || answer.id != kIdOk) return false;
  choice.path = answer.path;
  return true;
}

bool HeadlessUi::ChooseFolder(const char* title, std::string& folder) {
  std::lock_guard<std::mutex> lock(mu_);
  Record("folder", folder.c_str(), title, 0);
  Answer answer;
  if (!Pop(&answer) || answer.id != kIdOk) return false;
  folder = answer.path;
  return true;
}

void HeadlessUi::BeginProgress(const char* title, bool can_cancel) {
  std::lock_guard<std::mutex> lock(mu_);
  Record("progress", title, nullptr, can_cancel ? 1 : 0);
  updates_ = 0;
}

bool HeadlessUi::Progress(double fraction, const char* text) {
  std::lock_guard<std::mutex> lock(mu_);
  ++updates_;
  // Example: with cancel_after_ 2 the first two updates continue and every later one reports
  // cancel, until BeginProgress resets the count.
  return cancel_after_ < 0 || updates_ <= cancel_after_;
}

void HeadlessUi::EndProgress() {}

void HeadlessUi::SetStatusText(const char* text) {
  std::lock_guard<std::mutex> lock(mu_);
  status_ = text ? text : "";
}

void HeadlessUi::Beep(uint32_t type) {
  std::lock_guard<std::mutex> lock(mu_);
  Record("beep", nullptr, nullptr, type);
}

AssertChoice HeadlessUi::AskAssert(const char* question) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    Record("assert", question, nullptr, 0);
    // Without echo the question still reaches standard error once; with echo Record has already
    // printed it.
    if (!echo_) std::fprintf(stderr, "Failed check: %s\n", question);
  }
  LogError(question);
  std::lock_guard<std::mutex> lock(mu_);
  Answer answer;
  // A scripted id is cast unchanged, so it must be an AssertChoice value to mean a known choice.
  return Pop(&answer) ? static_cast<AssertChoice>(answer.id) : AssertChoice::kContinue;
}

}  // namespace molt
