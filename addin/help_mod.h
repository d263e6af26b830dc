#pragma once
// Opening the add-in's compiled help files at a topic.

#include <QString>
#include <optional>

namespace vt::vtmain {

// Opens the help file NewFile: in the window type WindowPane when one is named (file and pane are
// then trimmed and joined by ">"), at the topic numbered ContextID when one is given, else at the
// file's default topic. When the help cannot be shown (the file or the topic's page is missing, or
// no program shows it) the user is told so.
void ShowHelp(const QString& NewFile, const QString& WindowPane = QString(), std::optional<int32_t> ContextID = std::nullopt);

}  // namespace vt::vtmain
