#pragma once

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "state/state.hpp"
#include "ui/root_view.hpp"
#include "ui/theme.hpp"

// A shown RootView in a 1024×768 window whose Dispatch writes every message into
// `sent` as a short text ("UsernameChanged:ab", "SwitchChannel:7", ...).
class UiTest : public ::testing::Test {
  protected:
    static void SetUpTestSuite();

    UiTest();
    ~UiTest() override;

    // Renders `state` and lets the layouts settle.
    void render();
    // Sends text to a field as typed (one edit per character), also for non-ASCII text.
    static void type(QWidget& field, const QString& text);
    static void press_enter(QWidget& field);
    static void click(QPushButton& button);

    // Widgets of the shown screen.
    template <class W>
    std::vector<W*> shown() const {
        std::vector<W*> result;
        for (W* w : view_.findChildren<W*>()) {
            if (w->isVisibleTo(&view_)) {
                result.push_back(w);
            }
        }
        return result;
    }
    QLineEdit& field(const QString& placeholder) const;
    QPushButton& button(const QString& text) const;
    QLabel& label(const QString& text) const;
    // The widget with keyboard focus, nullptr while none of the screen's widgets has it.
    QWidget* focused() const;
    // Where a widget lies in the window.
    QRect geometry_of(const QWidget& widget) const;
    // The colour a widget is painted with at a point, e.g. a button's padding.
    static QColor colour_at(QWidget& widget, QPoint point);

    std::vector<std::string> sent_;
    // Also called with every message after it is written into `sent_`, when set.
    ui::Dispatch then_;
    state::State state_;
    ui::RootView view_;
};

protocol::Channel channel(std::int64_t id, std::string name);
protocol::Member member(std::int64_t id, std::string name);
