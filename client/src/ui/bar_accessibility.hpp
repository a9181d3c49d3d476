#pragma once

namespace ui {
// What a screen reader is told about the channel and member bars: each bar is a list
// (the column of entries) and each entry a list item named after its channel or
// member, the shown channel marked selected. The bars make only the entries near the
// view, so the list holds those.
//
// Installed once per process; the bars call it when they are made, before Qt asks
// for the accessible form of any of their widgets.
void install_bar_accessibility();

}  // namespace ui
