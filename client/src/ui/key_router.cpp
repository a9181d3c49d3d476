/*
 * Turns the key table's bindings into actions by two routes, both ending in perform(). Window
 * scopes become QShortcut objects that act when activated; field scopes go through an event filter
 * on the line edit. The filter may see a key twice: at ShortcutOverride it can leave the key to
 * the window's shortcuts, and at KeyPress it performs the binding and keeps a key so taken from
 * the field.
 */
#include "ui/key_router.hpp"

#include <QEvent>
#include <QKeyEvent>
#include <QLineEdit>
#include <QShortcut>
#include <utility>

#include "protocol/overloaded.hpp"

namespace ui {

namespace keys {

namespace {

// True when the key is taken.
bool perform(const Binding& binding, const Dispatch& dispatch, const ViewActions& view) {
    return std::visit(protocol::overloaded{
                          [&](const Message& m) {
                              dispatch(m);
                              return true;
                          },
                          [&](ViewAction action) {
                              view(action);
                              return true;
                          },
                          // Reaches a field's key press only when no shortcut took it.
                          [](ToWindow) { return false; },
                      },
                      binding.action);
}

class FieldKeys : public QObject {
  public:
    // As the field's child, the filter is deleted with it, so the caller has nothing to keep or
    // free.
    FieldKeys(QLineEdit& field, std::vector<FieldScope> scopes, Dispatch dispatch)
        : QObject(&field),
          field_(field),
          scopes_(std::move(scopes)),
          dispatch_(std::move(dispatch)) {
        field_.installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        const auto type = event->type();
        if (watched != &field_ || (type != QEvent::KeyPress && type != QEvent::ShortcutOverride)) {
            return false;
        }
        const auto* key = static_cast<QKeyEvent*>(event);
        const Binding* binding = find_binding(key->key(), key->modifiers());
        if (binding == nullptr) {
            return false;
        }
        if (type == QEvent::KeyPress) {
            // The view callback is empty here, and calling it would throw std::bad_function_call.
            // The table gives ViewAction only to MainScreen, which is a window scope.
            return perform(*binding, dispatch_, {});
        }
        const auto* to_window = std::get_if<ToWindow>(&binding->action);
        // With text selected in the field, Ctrl+C stays with the field, which copies its own
        // selection.
        if (to_window == nullptr || (to_window->unless_selection && field_.hasSelectedText())) {
            return false;
        }
        // Left unaccepted, the key goes to the window's shortcuts.
        event->ignore();
        return true;
    }

  private:
    const Binding* find_binding(int key, Qt::KeyboardModifiers modifiers) const {
        // The first scope with a match wins: with NameList listed before ChatInput, Up moves in
        // the list while that scope counts.
        for (const FieldScope& scope : scopes_) {
            if (scope.counts && !scope.counts()) {
                continue;
            }
            if (const Binding* binding = find(scope.scope, key, modifiers)) {
                return binding;
            }
        }
        return nullptr;
    }

    QLineEdit& field_;
    std::vector<FieldScope> scopes_;
    Dispatch dispatch_;
};

}  // namespace

void route_window_keys(QWidget& owner, Scope scope, const Dispatch& dispatch,
                       const ViewActions& view) {
    for (const Binding& binding : table()) {
        if (binding.scope != scope) {
            continue;
        }
        auto* shortcut =
            new QShortcut(QKeySequence(binding.chord.key | binding.chord.held), &owner);
        shortcut->setContext(Qt::WindowShortcut);
        // The lambda refers to the binding in table()'s static vector but copies both callbacks,
        // whose originals may end with this call.
        QObject::connect(shortcut, &QShortcut::activated, &owner,
                         [&binding, dispatch, view] { perform(binding, dispatch, view); });
    }
}

void route_field_keys(QLineEdit& field, std::vector<FieldScope> scopes, Dispatch dispatch) {
    new FieldKeys(field, std::move(scopes), std::move(dispatch));
}

}  // namespace keys

}  // namespace ui
