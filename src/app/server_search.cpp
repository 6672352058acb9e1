/*
 * Matches servers against a search query by normalised text and presents the server list filtered
 * by that query, with favourites first. Query, name and country all pass through the same
 * normalisation, so accents, case and flag characters are ignored in matching. The proxy filters
 * rows through ServerSearch::matches and sorts them with lessThan, re-sorting as favourite data
 * changes.
 */
#include "server_search.h"

#include "server_list_model.h"

#include <algorithm>

using namespace Qt::Literals::StringLiterals;

namespace ServerSearch {

namespace {

bool isRegionalIndicator(char32_t c)
{
    return c >= 0x1F1E6 && c <= 0x1F1FF;
}

bool isMark(char32_t c)
{
    switch (QChar::category(c)) {
    case QChar::Mark_NonSpacing:
    case QChar::Mark_SpacingCombining:
    case QChar::Mark_Enclosing:
        return true;
    default:
        return false;
    }
}

} // namespace

QString normalized(const QString &text)
{
    // Decomposition splits an accented letter into a base letter plus a mark, so dropping the
    // marks and case folding turn "Zürich" into "zurich".
    const QString decomposed = text.normalized(QString::NormalizationForm_D);
    QString kept;
    kept.reserve(decomposed.size());
    for (const uint code : decomposed.toUcs4()) {
        const char32_t c = code;
        // Flags are built from regional indicators, so each flag is dropped whole.
        if (isRegionalIndicator(c) || isMark(c))
            continue;
        kept.append(QChar::fromUcs4(c));
    }
    return kept.toCaseFolded().simplified();
}

bool matches(const QString &query, const QString &name, const QString &country)
{
    const QStringList words = normalized(query).split(u' ', Qt::SkipEmptyParts);
    // A blank query, or one of spaces only, matches every server.
    if (words.isEmpty())
        return true;
    // The newline keeps a word from matching across the end of the name and the start of the
    // country.
    const QString haystack = normalized(name) + u'\n' + normalized(country);
    return std::all_of(words.cbegin(), words.cend(), [&haystack](const QString &word) { return haystack.contains(word); });
}

bool matches(const QString &query, const ServerModel &server)
{
    return matches(query, server.name, server.country);
}

} // namespace ServerSearch

ServerListFilter::ServerListFilter(ServerListModel &source, QObject *parent)
    : QSortFilterProxyModel(parent)
    , m_source(source)
{
    setSourceModel(&source);
    // Starring a server moves it at once: the source announces the change
    // under this role.
    setSortRole(ServerListModel::FavoriteRole);
    setDynamicSortFilter(true);
    // Sorting on column 0 turns on the proxy's sort, so lessThan orders the rows from the start.
    sort(0);
}

void ServerListFilter::setQuery(const QString &query)
{
    if (query == m_query)
        return;
    m_query = query;
    invalidateRowsFilter();
}

ServerModel ServerListFilter::serverAt(int row) const
{
    const QModelIndex source = mapToSource(index(row, 0));
    // A row outside the filtered list yields a default ServerModel.
    return source.isValid() ? m_source.serverAt(source.row()) : ServerModel{};
}

QStringList ServerListFilter::ids() const
{
    QStringList result;
    for (int row = 0; row < rowCount(); ++row)
        result.append(data(index(row, 0), ServerListModel::IdRole).toString());
    return result;
}

bool ServerListFilter::filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const
{
    const QModelIndex row = m_source.index(sourceRow, 0, sourceParent);
    return ServerSearch::matches(m_query, row.data(ServerListModel::NameRole).toString(),
                                 row.data(ServerListModel::CountryRole).toString());
}

bool ServerListFilter::lessThan(const QModelIndex &left, const QModelIndex &right) const
{
    const bool leftFavorite = left.data(ServerListModel::FavoriteRole).toBool();
    const bool rightFavorite = right.data(ServerListModel::FavoriteRole).toBool();
    if (leftFavorite != rightFavorite)
        return leftFavorite;
    // Within each group, the source order is kept.
    return left.row() < right.row();
}
