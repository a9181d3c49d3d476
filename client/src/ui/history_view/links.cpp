#include "ui/history_view/links.hpp"

#include <QRegularExpression>

namespace history_view {

namespace {

// An address ends where white space does, at a line break, and at a bidirectional
// control: one inside it would draw its characters in another order than they are
// opened in (U+202E shows ".../exe.jpg" for ".../gpj.exe"), so what is underlined
// would not be what opens.
const QRegularExpression& address_pattern() {
    static const QRegularExpression pattern(
        QStringLiteral(
            R"((?<![\w@.+-])(?:https?://|mailto:))"
            R"([^\s<>"\x{2028}\x{061C}\x{200E}\x{200F}\x{202A}-\x{202E}\x{2066}-\x{2069}]+)"),
        QRegularExpression::CaseInsensitiveOption);
    return pattern;
}

bool allowed_scheme(const QUrl& url) {
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https") ||
           scheme == QLatin1String("mailto");
}

// A closing bracket belongs to the address only when the address opened it. The
// brackets are counted once, so a run of them costs no more than its length.
qsizetype without_trailing_punctuation(QStringView address) {
    const qsizetype opened = address.count(QLatin1Char('('));
    qsizetype closed = address.count(QLatin1Char(')'));
    qsizetype end = address.size();
    while (end > 0) {
        const QChar last = address[end - 1];
        if (QStringLiteral(".,;:!?'").contains(last)) {
            --end;
        } else if (last == QLatin1Char(')') && opened < closed) {
            --closed;
            --end;
        } else {
            break;
        }
    }
    return end;
}

}  // namespace

std::vector<Link> find_links(const QString& text) {
    std::vector<Link> links;
    // Most messages hold no address: skip the expression for them.
    if (!text.contains(QLatin1String("http"), Qt::CaseInsensitive) &&
        !text.contains(QLatin1String("mailto:"), Qt::CaseInsensitive)) {
        return links;
    }
    auto matches = address_pattern().globalMatch(text);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        const qsizetype length = without_trailing_punctuation(match.capturedView());
        // Drawn, a longer one is cut short; opening more than is shown is no link.
        if (length > max_link_length) {
            continue;
        }
        const QUrl url(text.mid(match.capturedStart(), length), QUrl::StrictMode);
        const bool has_target =
            url.scheme().compare(QLatin1String("mailto"), Qt::CaseInsensitive) == 0
                ? !url.path().isEmpty()
                : !url.host().isEmpty();
        if (url.isValid() && allowed_scheme(url) && has_target) {
            links.push_back({match.capturedStart(), length, url});
        }
    }
    return links;
}

std::optional<Link> link_at(const QString& text, qsizetype offset) {
    for (Link& link : find_links(text)) {
        // The end is exclusive, so the character just after a link does not hit it.
        if (offset >= link.start && offset < link.start + link.length) {
            return std::move(link);
        }
    }
    return std::nullopt;
}

}  // namespace history_view
