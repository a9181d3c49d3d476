#pragma once

#include <QMimeData>
#include <QStringList>
#include <QVariant>
#include <memory>

#include "history/history.hpp"
#include "ui/history_view/selection.hpp"

namespace history_view {

// X's primary selection, offered without its text: the text is made from the two ends
// only when a program asks for it (a middle-click paste), so that selecting a long
// history costs nothing until then. The channel is read only while `alive` lasts,
// which the view lets go with its history.
class SelectionOffer : public QMimeData {
  public:
    SelectionOffer(const history::ChannelMessages& messages, Selection selection,
                   std::weak_ptr<const bool> alive);

    QStringList formats() const override;
    bool hasFormat(const QString& mime_type) const override;

  protected:
    QVariant retrieveData(const QString& mime_type, QMetaType type) const override;

  private:
    const history::ChannelMessages* messages_;
    Selection selection_;
    std::weak_ptr<const bool> alive_;
};

}  // namespace history_view
