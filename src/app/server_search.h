#pragma once

#include "server_model.h"

#include <QQmlEngine>
#include <QSortFilterProxyModel>
#include <QString>

class ServerListModel;

// How the server page's search field matches servers: by name and country,
// ignoring case, accents and flag emoji.
namespace ServerSearch {

// Folded for comparison: decomposed (NFD) with the combining marks dropped,
// flag emoji (pairs of regional indicators) dropped, case folded, white space
// simplified.
QString normalized(const QString &text);
// Every word of the query appears in the server's name or its country; an
// empty query matches every server.
bool matches(const QString &query, const QString &name, const QString &country);
bool matches(const QString &query, const ServerModel &server);

} // namespace ServerSearch

// The catalogue's rows as the server page lists them: only those that match
// the query, the user's favourites first, each group in the catalogue's order.
class ServerListFilter : public QSortFilterProxyModel
{
    Q_OBJECT
    QML_ELEMENT
    QML_UNCREATABLE("made by the server selection view-model")

public:
    explicit ServerListFilter(ServerListModel &source, QObject *parent = nullptr);

    QString query() const { return m_query; }
    void setQuery(const QString &query);

    // The record behind a listed row.
    ServerModel serverAt(int row) const;
    // The listed rows' server ids, top to bottom.
    QStringList ids() const;

protected:
    bool filterAcceptsRow(int sourceRow, const QModelIndex &sourceParent) const override;
    bool lessThan(const QModelIndex &left, const QModelIndex &right) const override;

private:
    ServerListModel &m_source;
    QString m_query;
};
