/*
 * Runs a modal touch-screen search over a client data set and reports whether the operator picked
 * a row. Pesquisa stores its colours and options in namespace globals, builds TfrmPesquisa and
 * calls Prepara, which wraps the data set in a TGradePesquisaModel, adds one index per visible
 * field and records the data set's filter as the base, before ShowModal. Keys from the on-screen
 * or physical keyboard grow a line that becomes a case-insensitive prefix predicate on the chosen
 * column; Enter ends with a choice, Sair restores the base filter. Grid row and data set cursor
 * follow each other both ways.
 */
#include "common/Cli_Rev00007.h"

#include "common/TecladoTouch.h"
#include "platform/ClientDataSet.h"
#include "platform/Exceptions.h"
#include "runtime/TouchControls.h"
#include "runtime/Trad_utl.h"

#include <QAbstractTableModel>
#include <QGuiApplication>
#include <QHeaderView>
#include <QLineEdit>
#include <QMessageBox>
#include <QPointer>
#include <QScreen>
#include <QTableView>

namespace Cli_Rev00007 {
// Points at the dialog only while Pesquisa runs it, so PostText reaches it then and does nothing
// otherwise.
TfrmPesquisa *frmPesquisa = nullptr;
QString stImg00500;
QString stFilter;
// A colour of zero means the built-in default, as Cor shows.
TColor inCor00007_1 = 0, inCor00007_2 = 0, inCor00007_3 = 0, inCor00007_5 = 0;
// Column the arrow buttons move the grid's current cell to; back to 0 on close and whenever
// Pesquisa returns.
int inAndaCampo = 0;
}  // namespace Cli_Rev00007
using namespace Cli_Rev00007;

// The grid's view of the data set: the visible fields as columns and the rows
// of the data set's current (filtered, indexed) view. The data set's cursor
// and the grid's current row follow each other.
class TGradePesquisaModel : public QAbstractTableModel
{
public:
    // Registers for the data set's change notifications and takes the first snapshot; the
    // destructor removes the same listener, so no callback reaches a destroyed model.
    TGradePesquisaModel(TClientDataSet *ds, QTableView *grade) : m_ds(ds), m_grade(grade)
    {
        m_ouvinte = ds->AddChangeListener([this](TDataChange c) { Mudou(c); });
        Recarrega();
    }
    ~TGradePesquisaModel() override { m_ds->RemoveChangeListener(m_ouvinte); }

    int rowCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_linhas.size());
    }
    int columnCount(const QModelIndex &parent = {}) const override
    {
        return parent.isValid() ? 0 : int(m_campos.size());
    }
    // Cells come from the text snapshot Recarrega took, not from the data set, so a changed value
    // shows only after the next reload.
    QVariant data(const QModelIndex &index, int role) const override
    {
        if (role != Qt::DisplayRole || !index.isValid())
            return {};
        return m_linhas[index.row()].value(index.column());
    }
    QVariant headerData(int section, Qt::Orientation o, int role) const override
    {
        // Only horizontal sections inside the column map get field titles; anything else falls
        // back to the default header.
        if (o != Qt::Horizontal || section < 0 || section >= m_campos.size())
            return QAbstractTableModel::headerData(section, o, role);
        if (role == Qt::DisplayRole) {
            const TField &f = m_ds->Fields(m_campos[section]);
            return f.DisplayLabel.isEmpty() ? f.FieldName() : f.DisplayLabel;
        }
        // The sort column's title is purple, every other one navy.
        if (role == Qt::ForegroundRole)
            return section == m_colunaOrdem ? ToQColor(clPurple) : ToQColor(clNavy);
        return {};
    }

    // Maps a grid column to its field name; out of range gives an empty string, which
    // EscolheColuna treats as no change.
    QString Campo(int coluna) const
    {
        return coluna >= 0 && coluna < m_campos.size() ? m_ds->Fields(m_campos[coluna]).FieldName()
                                                       : QString();
    }
    void SetColunaOrdem(int coluna)
    {
        m_colunaOrdem = coluna;
        // Repaints every title so the sort colour moves; skipped with no columns, where the range
        // would be 0 to -1.
        if (!m_campos.isEmpty())
            emit headerDataChanged(Qt::Horizontal, 0, int(m_campos.size()) - 1);
    }
    // The grid's row moved by the operator: the data set follows.
    void LinhaEscolhida(int linha)
    {
        // Ignored while the model is moving the cursor itself, for rows outside the data set, and
        // for the current row; RecNo is 1-based, so grid row 4 is record 5.
        if (m_ocupado || !m_ds->Active() || linha < 0 || linha >= m_ds->RecordCount() ||
            linha + 1 == m_ds->RecNo())
            return;
        m_ocupado = true;
        m_ds->SetRecNo(linha + 1);
        m_ocupado = false;
    }

private:
    void Mudou(TDataChange c)
    {
        // m_ocupado is set while the model moves the cursor itself, so those notifications neither
        // rebuild the snapshot nor re-enter it.
        if (m_ocupado)
            return;
        // Cursor and state changes only move the grid's highlight; any other change rebuilds
        // columns and rows.
        if (c == TDataChange::Scroll || c == TDataChange::Record || c == TDataChange::State)
            SegueCursor();
        else
            Recarrega();
    }

    // Rebuilds the column map from the visible fields and the row texts by walking the whole data
    // set, then restores the cursor.
    void Recarrega()
    {
        // Walking with First and Next fires change notifications; the flag makes Mudou ignore
        // them.
        m_ocupado = true;
        beginResetModel();
        m_campos.clear();
        m_linhas.clear();
        if (m_ds->Active()) {
            for (int i = 0; i < m_ds->FieldCount(); ++i)
                if (m_ds->Fields(i).Visible)
                    m_campos << i;
            const int atual = m_ds->RecNo();
            for (m_ds->First(); !m_ds->Eof(); m_ds->Next()) {
                QStringList linha;
                for (int i : std::as_const(m_campos))
                    linha << m_ds->Fields(i).DisplayText();
                m_linhas << linha;
            }
            // Returns to the record that was current, say record 5 of 8; if that record no longer
            // exists (the filter left 3 rows) or none was current, a non-empty set goes to its
            // first row.
            if (atual > 0 && atual <= m_ds->RecordCount())
                m_ds->SetRecNo(atual);
            else if (!m_ds->IsEmpty())
                m_ds->First();
        }
        endResetModel();
        m_ocupado = false;
        // Runs after endResetModel, so the index it selects belongs to the new rows.
        SegueCursor();
    }

    // Moves the grid's current cell to the data set's record while keeping the grid's column: no
    // current cell gives column 0, and column 5 with 3 columns is clamped to 2.
    void SegueCursor()
    {
        if (!m_grade || !m_ds->Active() || m_ds->RecNo() < 1 || m_campos.isEmpty())
            return;
        // setCurrentIndex fires currentRowChanged, which calls LinhaEscolhida; the flag makes that
        // call return without moving the cursor again.
        m_ocupado = true;
        const int coluna = std::max(0, m_grade->currentIndex().column());
        m_grade->setCurrentIndex(index(m_ds->RecNo() - 1, std::min(coluna, int(m_campos.size()) - 1)));
        m_ocupado = false;
    }

    // Not owned; the destructor still calls into it, so the data set must outlive the model.
    TClientDataSet *m_ds;
    // Becomes null if the view is destroyed, which SegueCursor checks.
    QPointer<QTableView> m_grade;
    int m_ouvinte = 0;
    bool m_ocupado = false;
    // -1 until a sort column is chosen, so no title starts purple.
    int m_colunaOrdem = -1;
    // Grid column i shows data set field m_campos[i]; only visible fields are listed.
    QList<int> m_campos;
    QList<QStringList> m_linhas;
};

namespace {
// Characters the filter line takes: those TecladoTouch::Aceita allows plus space, comma, full
// stop, slash, backslash and underscore, the extra keys placed on the on-screen rows.
bool Aceito(QChar c)
{
    return TecladoTouch::Aceita(c, QStringLiteral(" ,./\\_"));
}

bool Texto(TFieldType t)
{
    return t == ftString || t == ftFixedChar || t == ftWideString || t == ftMemo;
}

QColor Cor(TColor cor, const QColor &padrao) { return cor ? ToQColor(cor) : padrao; }
} // namespace

TfrmPesquisa::TfrmPesquisa(TClientDataSet *dataSet) : TForm(nullptr), m_ds(dataSet)
{
    setObjectName(QStringLiteral("frmPesquisa"));
    Trad_utl::Trad(this);
    setWindowTitle(QCoreApplication::applicationName());
    SetDesignSize(800, 600);
    // Centred only along a side where the screen is smaller than the form.
    SetCenterOnScreen(false);
    if (QScreen *s = QGuiApplication::primaryScreen()) {
        const QRect a = s->geometry();
        // A 640-pixel-wide screen at x 0 gives x -80, overhanging both sides equally; a 1024-pixel
        // one keeps x 0.
        move(a.width() < 800 ? a.x() + (a.width() - 800) / 2 : a.x(),
             a.height() < 600 ? a.y() + (a.height() - 600) / 2 : a.y());
    }
    SetRoundedRegion(40, 40);
    setKeyPreview(true);

    // Colour arguments of zero fall back to these defaults; cor2 darkened also colours the
    // navigation buttons.
    const QColor cor1 = Cor(inCor00007_1, QColor(193, 218, 255));
    const QColor cor2 = Cor(inCor00007_2, QColor(223, 236, 255));
    const QColor cor4 = Cor(inCor00007_5, QColor(244, 249, 255));

    blsFundo = new TBlendedShape(this, QStringLiteral("blsFundo"));
    blsFundo->setGeometry(0, 0, 800, 600);
    blsFundo->SetBrushColor(cor1);
    panPesquisa = new TBlendedShape(this, QStringLiteral("panPesquisa"));
    panPesquisa->setGeometry(8, 8, 784, 50);
    panPesquisa->SetBrushColor(cor2);
    edtFiltro = new QLineEdit(this);
    edtFiltro->setObjectName(QStringLiteral("edtFiltro"));
    edtFiltro->setGeometry(18, 15, 764, 36);
    // Read-only and never focused: text reaches it only through FormKeyPress and FormKeyDown.
    edtFiltro->setReadOnly(true);
    edtFiltro->setFocusPolicy(Qt::NoFocus);
    QFont fe(QStringLiteral("Tahoma"));
    fe.setPixelSize(20);
    fe.setBold(true);
    edtFiltro->setFont(fe);

    panGrid = new TBlendedShape(this, QStringLiteral("panGrid"));
    panGrid->setGeometry(8, 62, 784, 270);
    panGrid->SetBrushColor(cor2);
    dbgPesquisa = new QTableView(this);
    dbgPesquisa->setObjectName(QStringLiteral("dbgPesquisa"));
    dbgPesquisa->setGeometry(14, 68, 680, 258);
    // Whole-row, single, non-editable selection: the grid only picks a record.
    dbgPesquisa->setSelectionBehavior(QAbstractItemView::SelectRows);
    dbgPesquisa->setSelectionMode(QAbstractItemView::SingleSelection);
    dbgPesquisa->setEditTriggers(QAbstractItemView::NoEditTriggers);
    dbgPesquisa->verticalHeader()->hide();
    dbgPesquisa->horizontalHeader()->setSectionsClickable(true);
    dbgPesquisa->horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    dbgPesquisa->horizontalHeader()->setStretchLastSection(true);
    QFont fg(QStringLiteral("Tahoma"));
    fg.setPixelSize(15);
    dbgPesquisa->setFont(fg);
    QPalette pg = dbgPesquisa->palette();
    pg.setColor(QPalette::Button, cor1);
    dbgPesquisa->setPalette(pg);

    auto botao = [&](const char *nome, const QString &caption, const QRect &r, const QColor &face) {
        auto *b = new TBlendedButton(this, QString::fromLatin1(nome));
        b->SetCaption(caption);
        b->setGeometry(r);
        b->SetBrushColor(face);
        return b;
    };
    auto *primeiro = botao("sbtPrimeiro", QStringLiteral("|<"), QRect(700, 68, 86, 46), cor2.darker(105));
    auto *cima = botao("sbtRolarCima", QStringLiteral("/\\"), QRect(700, 118, 86, 46), cor2.darker(105));
    auto *baixo = botao("sbtRolarBaixo", QStringLiteral("\\/"), QRect(700, 168, 86, 46), cor2.darker(105));
    auto *ultimo = botao("sbtUltimo", QStringLiteral(">|"), QRect(700, 218, 86, 46), cor2.darker(105));
    auto *voltar = botao("sbtVoltar", QStringLiteral("<"), QRect(700, 274, 41, 50), cor1);
    auto *avancar = botao("sbtAvancar", QStringLiteral(">"), QRect(745, 274, 41, 50), cor1);

    panTeclado = new TBlendedShape(this, QStringLiteral("panTeclado"));
    panTeclado->setGeometry(8, 336, 784, 256);
    panTeclado->SetBrushColor(cor2);
    using namespace TecladoTouch;
    // Rows of the on-screen keyboard; Liga and findChild below look keys up by the names given to
    // Funcao.
    QList<QList<TTecla>> linhas;
    linhas << (LinhaDigitos() << Funcao(QStringLiteral("sbtBackSpace"), QStringLiteral("<--"), 2));
    linhas << (LinhaQ() << Char(u'\\') << Char(u'_'));
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtCapsLock"), QStringLiteral("Caps"))} << LinhaA()
               << Funcao(QStringLiteral("sbtEnter"), QStringLiteral("Enter")));
    linhas << (QList<TTecla>{Funcao(QStringLiteral("sbtShift"), QStringLiteral("Shift"), 1.4)} << LinhaZ()
               << Char(u',') << Char(u'.') << Char(u'/'));
    linhas << QList<TTecla>{Funcao(QStringLiteral("sbtLimpar"), QStringLiteral("Limpar"), 2), Char(u' ', 8),
                            Funcao(QStringLiteral("sbtSair"), QStringLiteral("Sair"), 2)};
    MontaLinhas(this, linhas, 18, 342, 60, 46, 4, cor1);
    LigaCedilha(this);
    // Later code calls through this pointer without a null check, so the keyboard must keep a key
    // named sbtEnter.
    sbtEnter = findChild<TBlendedButton *>(QStringLiteral("sbtEnter"));
    sbtEnter->SetBrushColor(cor4);
    sbtEnter->SetAccentColor(cor4.darker(130));

    Liga(this, "sbtShift", [this] { sbtShiftClick(); });
    Liga(this, "sbtCapsLock", [this] { sbtCapsLockClick(); });
    Liga(this, "sbtEnter", [this] { sbtEnterClick(); });
    Liga(this, "sbtSair", [this] { sbtSairClick(); });
    // Backspace and Limpar post key codes that FormKeyDown handles exactly like the physical keys.
    Liga(this, "sbtBackSpace", [this] { PostKey(Qt::Key_Backspace); });
    Liga(this, "sbtLimpar", [this] { PostKey(Qt::Key_Delete); });
    connect(primeiro, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtPrimeiroClick);
    connect(cima, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtRolarCimaClick);
    connect(baixo, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtRolarBaixoClick);
    connect(ultimo, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtUltimoClick);
    connect(voltar, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtVoltarClick);
    connect(avancar, &QAbstractButton::clicked, this, &TfrmPesquisa::sbtAvancarClick);
    // A click on a column title makes that column the search column.
    connect(dbgPesquisa->horizontalHeader(), &QHeaderView::sectionClicked, this, &TfrmPesquisa::TituloClick);

    // Opens with Shift on, so that the first letter typed is a capital.
    sbtShiftClick();
}

TfrmPesquisa::~TfrmPesquisa()
{
    // Detaches the model from the view before deleting it, so the view never holds a freed model.
    dbgPesquisa->setModel(nullptr);
    delete m_modelo;
}

void TfrmPesquisa::Prepara(bool limpaFiltro)
{
    // Cleared before the base filter is read below, so a cleared filter becomes an empty base.
    if (limpaFiltro)
        m_ds->SetFilter(QString());
    m_modelo = new TGradePesquisaModel(m_ds, dbgPesquisa);
    dbgPesquisa->setModel(m_modelo);
    // Columns as wide as their texts, so the sort column can be read.
    connect(m_modelo, &QAbstractItemModel::modelReset, dbgPesquisa, &QTableView::resizeColumnsToContents);
    dbgPesquisa->resizeColumnsToContents();
    // Row changes in the grid move the data set's cursor through LinhaEscolhida.
    connect(dbgPesquisa->selectionModel(), &QItemSelectionModel::currentRowChanged, this,
            [this](const QModelIndex &atual) { m_modelo->LinhaEscolhida(atual.row()); });

    // One index per visible field, named after it.
    m_ds->SetIndexName(QString());
    // The active index is cleared before every index is deleted; EscolheColuna then selects an
    // index by field name, which these names make possible.
    m_ds->SetIndexFieldNames(QString());
    for (const TIndexDef &ix : m_ds->IndexDefs())
        m_ds->DeleteIndex(ix.Name);
    for (int i = 0; i < m_ds->FieldCount(); ++i)
        if (m_ds->Fields(i).Visible)
            m_ds->AddIndex(m_ds->Fields(i).FieldName(), m_ds->Fields(i).FieldName());
    m_filtroBase = m_ds->Filter();
    // Starts on the second column when there are at least two, else on the first.
    EscolheColuna(m_modelo->columnCount() > 1 ? 1 : 0);
    if (m_ds->Active())
        m_ds->First();
    AtualizaEnter();
}

void TfrmPesquisa::EscolheColuna(int coluna)
{
    const QString campo = m_modelo->Campo(coluna);
    // An empty name leaves the previous column, index and length limit in force.
    if (campo.isEmpty())
        return;
    m_campo = campo;
    m_modelo->SetColunaOrdem(coluna);
    // Switching the column switches the sort index only; an installed predicate keeps matching the
    // field it captured until the next keystroke reapplies the filter.
    m_ds->SetIndexName(campo);
    // A string field of size 30 allows 30 characters, a text field reporting size 0 allows 20, and
    // a number or date field gives 0.
    const TField &f = m_ds->FieldByName(campo);
    // A text field limits the line to its size; other fields (numbers,
    // dates) compare as their text and put no limit on it.
    m_tamanho = Texto(f.DataType()) ? (f.Size() > 0 ? f.Size() : 20) : 0;
}

void TfrmPesquisa::TituloClick(int coluna)
{
    EscolheColuna(coluna);
}

// Restores the filter found at Prepara, with no predicate, filtering on only if that base is
// non-empty; a filter that fails to apply shows a warning, and EnableControls runs on both paths
// so the pair stays balanced.
void TfrmPesquisa::AplicaFiltroBase()
{
    m_ds->DisableControls();
    try {
        m_ds->SetFiltered(false);
        m_ds->SetFilterPredicate(nullptr);
        if (m_ds->Filter() != m_filtroBase)
            m_ds->SetFilter(m_filtroBase);
        m_ds->SetFiltered(!m_filtroBase.isEmpty());
    } catch (const Exception &e) {
        m_ds->EnableControls();
        QMessageBox::warning(this, windowTitle(), e.Message());
        return;
    }
    m_ds->EnableControls();
}

void TfrmPesquisa::AplicaFiltro()
{
    const QString linha = edtFiltro->text();
    if (linha.isEmpty()) {
        AplicaFiltroBase();
        return;
    }
    // The typed text narrows the rows as a predicate, never as filter text,
    // so no character the operator types can change the filter's meaning.
    // It lapses when somebody replaces the filter text afterwards.
    const QString base = m_filtroBase;
    // The predicate captures these copies, not the members, so it keeps working unchanged whatever
    // the dialog does later.
    const QString campo = m_campo;
    const QString prefixo = linha.toUpper();
    m_ds->DisableControls();
    try {
        m_ds->SetFiltered(false);
        if (m_ds->Filter() != base)
            m_ds->SetFilter(base);
        // A row passes when its field text, uppercased, starts with the uppercased line, so typed
        // ab matches Abacate; a row whose data set lacks the field passes.
        m_ds->SetFilterPredicate([base, campo, prefixo](const TClientDataSet &ds) {
            if (ds.Filter() != base)
                return true;
            const TField *f = ds.FindField(campo);
            return !f || f->AsString().toUpper().startsWith(prefixo);
        });
        m_ds->SetFiltered(true);
    } catch (const Exception &e) {
        m_ds->EnableControls();
        QMessageBox::warning(this, windowTitle(), e.Message());
        return;
    }
    m_ds->EnableControls();
}

void TfrmPesquisa::AtualizaEnter()
{
    // Enter works only with an active, non-empty data set; sbtEnterClick checks this again, so the
    // physical key obeys the same rule.
    sbtEnter->setEnabled(m_ds->Active() && !m_ds->IsEmpty());
}

void TfrmPesquisa::sbtShiftClick()
{
    m_caixa.AlternaShift();
}

void TfrmPesquisa::sbtCapsLockClick()
{
    m_caixa.AlternaCapsLock();
}

void TfrmPesquisa::sbtEnterClick()
{
    if (!sbtEnter->isEnabled())
        return;
    // Read by Pesquisa once ShowModal returns.
    m_escolhido = true;
    PostClose();
}

void TfrmPesquisa::sbtSairClick()
{
    m_escolhido = false;
    // Back to the filter the data set had when the dialog opened.
    m_ds->DisableControls();
    m_ds->SetFilterPredicate(nullptr);
    // A base filter that fails to reapply is ignored, so the dialog still closes.
    try {
        if (m_ds->Filter() != m_filtroBase)
            m_ds->SetFilter(m_filtroBase);
    } catch (const Exception &) {
    }
    m_ds->EnableControls();
    PostClose();
}

// The model follows each cursor move through its change listener.
void TfrmPesquisa::sbtPrimeiroClick() { if (m_ds->Active()) m_ds->First(); }
void TfrmPesquisa::sbtRolarCimaClick() { if (m_ds->Active()) m_ds->Prior(); }
void TfrmPesquisa::sbtRolarBaixoClick() { if (m_ds->Active()) m_ds->Next(); }
void TfrmPesquisa::sbtUltimoClick() { if (m_ds->Active()) m_ds->Last(); }

void TfrmPesquisa::sbtVoltarClick()
{
    // The column stops at 0; the row is the current record, at least the first.
    if (inAndaCampo > 0)
        --inAndaCampo;
    dbgPesquisa->setCurrentIndex(m_modelo->index(std::max(0, m_ds->RecNo() - 1), inAndaCampo));
    dbgPesquisa->setFocus();
}

void TfrmPesquisa::sbtAvancarClick()
{
    // Stops at the last column.
    if (inAndaCampo < m_modelo->columnCount() - 1)
        ++inAndaCampo;
    dbgPesquisa->setCurrentIndex(m_modelo->index(std::max(0, m_ds->RecNo() - 1), inAndaCampo));
    dbgPesquisa->setFocus();
}

void TfrmPesquisa::FormKeyDown(int &key, Qt::KeyboardModifiers modifiers)
{
    // Handled keys end with key set to 0; keys that return early keep their code.
    switch (key) {
    case Qt::Key_Escape:
        sbtSairClick();
        break;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        sbtEnterClick();
        break;
    case Qt::Key_Delete:
        if (modifiers & Qt::ControlModifier)
            break;  // no row can be deleted here
        // Delete clears the whole line and restores the base filter.
        edtFiltro->clear();
        AplicaFiltroBase();
        AtualizaEnter();
        break;
    case Qt::Key_Backspace:
        // Removes the last character; an empty line chops 0, since chopped needs a count no larger
        // than the string.
        edtFiltro->setText(edtFiltro->text().chopped(edtFiltro->text().isEmpty() ? 0 : 1));
        AplicaFiltro();
        AtualizaEnter();
        break;
    case Qt::Key_CapsLock:
        sbtCapsLockClick();
        break;
    case Qt::Key_Shift:
        // A physical Shift only switches Shift on, unlike the Shift button, which toggles it.
        m_caixa.SetShift(true);
        m_caixa.Mostra();
        break;
    case Qt::Key_F4:
        // Alt+F4 is swallowed like the handled keys; plain F4 passes on.
        if (!(modifiers & Qt::AltModifier))
            return;
        break;
    default:
        return;
    }
    key = 0;
}

void TfrmPesquisa::FormKeyPress(QChar &key)
{
    // The character is consumed whether or not it ends up in the line.
    QChar c = key;
    key = QChar();
    // With a limit of 10 and 10 characters typed, further characters are ignored; a limit of 0
    // never stops typing.
    if (m_tamanho > 0 && edtFiltro->text().size() >= m_tamanho)
        return;
    if (!Aceito(c))
        return;
    // m_caixa, which holds the Shift and Caps Lock state, gives the character to append.
    edtFiltro->setText(edtFiltro->text() + m_caixa.Digita(c));
    AplicaFiltro();
    AtualizaEnter();
}

void TfrmPesquisa::FormClose()
{
    inAndaCampo = 0;
}

// The globals are set before the null check, so they hold this call's values even when no dialog
// opens.
bool Pesquisa(TClientDataSet *dataSet, const QString &imagem, const QString &limpaFiltro, TColor cor1,
              TColor cor2, TColor cor3, TColor cor4)
{
    stImg00500 = imagem;
    stFilter = limpaFiltro;
    inCor00007_1 = cor1;
    inCor00007_2 = cor2;
    inCor00007_3 = cor3;
    inCor00007_5 = cor4;
    if (!dataSet)
        return false;
    // The dialog lives on the stack; frmPesquisa and inAndaCampo are reset on both the normal and
    // the exception path, so nothing points at it once Pesquisa returns.
    TfrmPesquisa dlg(dataSet);
    frmPesquisa = &dlg;
    bool escolhido = false;
    try {
        // Only the exact string S clears the data set's filter first.
        dlg.Prepara(limpaFiltro == QLatin1String("S"));
        dlg.ShowModal();
        escolhido = dlg.Escolhido();
    } catch (...) {
        frmPesquisa = nullptr;
        inAndaCampo = 0;
        throw;
    }
    frmPesquisa = nullptr;
    inAndaCampo = 0;
    return escolhido;
}

QString Condicao(bool condicao, const QString &verdadeiro, const QString &falso)
{
    return condicao ? verdadeiro : falso;
}

// Forwards only while a dialog opened by Pesquisa is running.
void PostText(const QString &texto, bool enterDepois, bool comoCaracteres)
{
    if (frmPesquisa)
        frmPesquisa->PostText(texto, enterDepois, comoCaracteres);
}
