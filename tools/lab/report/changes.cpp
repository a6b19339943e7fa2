// The table of `compare` and `ab`: a row per cell, through their column lists.
#include "columns.h"
#include "reporter.h"

namespace lab {

void WriteChanges(std::ostream& out, std::span<const ColumnOf<ChangeRow>> columns,
                  const std::vector<ChangeRow>& rows) {
    out << TableHeading(columns, false) << "\n";
    for (const ChangeRow& r : rows) out << TableLine(columns, false, r.name, r) << "\n";
}

} // namespace lab
