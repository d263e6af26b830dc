#pragma once
// The flex grid: a table of texts with fixed rows and columns. Rows and Cols may be 0; the fixed
// counts drop with them.

#include "ui/control.h"

class QTableWidget;

namespace vt::ui {

class FlexGrid : public Control {
    Q_OBJECT
    Q_PROPERTY(int Rows READ rows WRITE setRows)
    Q_PROPERTY(int Cols READ cols WRITE setCols)
    Q_PROPERTY(int Row READ row WRITE setRow)
    Q_PROPERTY(int Col READ col WRITE setCol)
    Q_PROPERTY(QString Text READ text WRITE setText)
public:
    FlexGrid(Form* form, const QString& name, int index = -1);
    int rows() const { return rows_; }
    void setRows(int n);
    int cols() const { return cols_; }
    void setCols(int n);
    int fixedRows() const { return fixedRows_; }
    void setFixedRows(int n);
    int fixedCols() const { return fixedCols_; }
    void setFixedCols(int n);
    int row() const { return row_; }
    void setRow(int r);  // 30009 ("Invalid Row value") when out of range
    int col() const { return col_; }
    void setCol(int c);
    QString text() const { return textMatrix(row_, col_); }
    void setText(const QString& t) { setTextMatrix(row_, col_, t); }
    QString textMatrix(int r, int c) const;
    void setTextMatrix(int r, int c, const QString& t);
    int colWidth(int c) const;  // twips
    void setColWidth(int c, int twips);
    // 0 left-top ... 1 left-centre, 4 centre-centre, 7 right-centre (the old flexAlign values).
    void setColAlignment(int c, int alignment);
    void setCellAlignment(int alignment);
    // Texts only.
    void clear();
    bool redraw() const { return redraw_; }
    void setRedraw(bool r);

    // Typed characters are the control's KeyPress only: the grid does not search its cells for them.
    bool realKeyAction(int16_t keyCode, int16_t shift, QChar ch) override;

private:
    void rebuild();
    void checkCell(int r, int c) const;
    QTableWidget* table_;
    int rows_ = 2, cols_ = 2, fixedRows_ = 1, fixedCols_ = 1, row_ = 1, col_ = 1;
    QList<QStringList> texts_;
    QList<int> widths_;
    bool redraw_ = true;
};

}  // namespace vt::ui
