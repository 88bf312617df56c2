// Small helpers the import windows share for their report lists and value texts: the rows a
// list has selected, selecting rows from a model's flags, and the white value fields.
#pragma once

#include <QString>
#include <algorithm>
#include <initializer_list>
#include <numeric>
#include <vector>

class QLabel;
class QTreeWidget;
class QWidget;

namespace edk::imports
{

// One flag per row (`n` rows): selected or not.
std::vector<bool> gewaehlteZeilen(const QTreeWidget* lv, size_t n);
// Selects exactly the rows whose flag is set, without selection signals.
void waehleZeilen(QTreeWidget* lv, const std::vector<bool>& flags);
// Sorts the rows stably by `vor` and moves each row's mark with it: a sort changes the order,
// never what is chosen.
template <class Zeile, class Vor>
void sortiereMitMarken(std::vector<Zeile>& zeilen, std::vector<bool>& markiert, Vor vor)
{
    std::vector<size_t> folge(zeilen.size());
    std::iota(folge.begin(), folge.end(), size_t(0));
    std::stable_sort(folge.begin(), folge.end(),
                     [&](size_t a, size_t b) { return vor(zeilen[a], zeilen[b]); });
    std::vector<Zeile> sortiert;
    sortiert.reserve(folge.size());
    std::vector<bool> marken(folge.size(), false);
    for (size_t n = 0; n < folge.size(); ++n) {
        sortiert.push_back(std::move(zeilen[folge[n]]));
        marken[n] = folge[n] < markiert.size() && markiert[folge[n]];
    }
    zeilen = std::move(sortiert);
    markiert = std::move(marken);
}
// The white background of value texts and read-only fields.
void weissHinterlegen(std::initializer_list<QWidget*> felder);
// Puts each text into its label, in order.
void setzeTexte(std::initializer_list<QLabel*> labels, std::initializer_list<QString> texte);

} // namespace edk::imports
