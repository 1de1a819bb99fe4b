#pragma once
// The set-up program's texts: the numbered message table, the panel text
// table and the few texts the dialogs hold themselves.
#include <QString>

namespace tkr {

// Message text of a number; a number without an entry gives an empty text.
QString GetMessageText(int number);

// One leading string, the caption of the program's message boxes, and the
// numbered strings 1..250 (entries without a text are empty).
class PanelTextTable {
 public:
  static constexpr int kSize = 250;
  PanelTextTable();
  const QString& caption() const { return caption_; }
  QString text(int number) const;

 private:
  QString caption_;
  QString texts_[kSize + 1];
};
const PanelTextTable& panelTexts();

namespace text {
// Panel table entry of the settings buttons.
constexpr int kSettings = 172;

// Run start.
extern const char* const kSceneNameMissing;
// Start-up warning about the message sounds (numbers filled in).
extern const char* const kSoundCountWarning;
// Help: the file is missing, or nothing here shows PDF files (the file's
// path follows).
extern const char* const kHelpMissing;
extern const char* const kNoPdfViewer;

// Route display dialog.
extern const char* const kRouteCaption;
extern const char* const kRouteNavigatorGroup;
extern const char* const kRouteUseNavigator;
extern const char* const kRouteShowOnNavigator;
extern const char* const kRouteListGroup;
extern const char* const kRouteUseList;
extern const char* const kRouteHighlight;
extern const char* const kRouteOk;
extern const char* const kRouteCancel;
extern const char* const kRouteOpenFailed;
extern const char* const kRouteWriteFailed;

// Exercise and scene dialog.
extern const char* const kRouteSwitch;
extern const char* const kNavigatorSwitch;
extern const char* const kPathTooLong;
}  // namespace text

}  // namespace tkr
