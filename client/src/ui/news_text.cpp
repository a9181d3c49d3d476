#include "ui/news_text.hpp"

#include <QStringList>

#include "images/images.hpp"

namespace ui {
namespace {

const QChar ellipsis(0x2026);

// News needs a few lines: of a long text only its start is read.
constexpr std::size_t read_at_most = std::size_t{64} * 1024;

// Cuts `line` to `max_chars` characters and marks the cut, without splitting a
// surrogate pair.
QString cut(QString line, int max_chars) {
    if (line.size() <= max_chars) {
        return line;
    }
    qsizetype keep = max_chars - 1;
    if (keep > 0 && line.at(keep - 1).isHighSurrogate()) {
        --keep;
    }
    return line.left(keep) + ellipsis;
}

}  // namespace

QString news_text(std::string_view content, int max_lines, int max_line_chars) {
    bool cut_short = content.size() > read_at_most;
    content = content.substr(0, read_at_most);
    std::string text;
    text.reserve(content.size());
    std::size_t from = 0;
    for (const images::TagMatch& tag : images::find_tags(content)) {
        text.append(content.substr(from, tag.begin - from));
        text.append("[picture]");
        from = tag.end;
    }
    text.append(content.substr(from));

    QStringList lines;
    const QString all = QString::fromUtf8(text.data(), static_cast<qsizetype>(text.size()));
    for (const QString& raw : all.split(QLatin1Char('\n'))) {
        const QString line = raw.simplified();
        if (line.isEmpty()) {
            continue;
        }
        if (lines.size() == max_lines) {
            cut_short = true;
            break;
        }
        lines.push_back(cut(line, max_line_chars));
    }
    if (cut_short && !lines.isEmpty() && !lines.back().endsWith(ellipsis)) {
        lines.back() = cut(lines.back() + ellipsis, max_line_chars);
    }
    return lines.join(QLatin1Char('\n'));
}

QString news_line(std::string_view author, std::string_view content, int max_lines,
                  int max_line_chars) {
    // A server may send a name of any length; it needs no more room than a line.
    return cut(QString::fromUtf8(author.data(), static_cast<qsizetype>(author.size())),
               max_line_chars) +
           QStringLiteral(": ") + news_text(content, max_lines, max_line_chars);
}

}  // namespace ui
