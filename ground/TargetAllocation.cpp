// Placeholder until the target allocation lands.
#include "ground/TargetAllocation.h"

Matrix::Matrix(int rows_, int cols_) : rows(rows_), cols(cols_), items(static_cast<std::size_t>(rows_) * cols_) {}
Matrix Matrix::Transposed() const {
    Matrix t(cols, rows);
    for (int i = 0; i < rows; ++i)
        for (int j = 0; j < cols; ++j) t.Item(j, i) = Item(i, j);
    return t;
}
bool IsHeadingFor(const TGroundObject*, const Vector3D&, const Vector3D&) { return false; }
TSolution SolveAssignment(const Matrix&) { return {}; }
void TargetAllocation(TRadar*, const std::vector<TRadar::TRadarInfo*>&, const std::vector<TActiveDefend*>&,
                      const TCoordList&, const TCoordList&) {}
