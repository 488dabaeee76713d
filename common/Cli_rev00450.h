// Reason and note picker: one record of the caller's list of codes (first
// field code, second field description), chosen by typing a code of up to
// two characters or through the search grid, and a free text.
#pragma once

#include "platform/Forms.h"
#include "runtime/Tec_msg.h"

#include <QString>
#include <QVariantList>

class QLabel;
class TBlendedButton;
class TBlendedShape;
class TClientDataSet;

class TfrmObservacaoMod : public TForm
{
    Q_OBJECT
public:
    TfrmObservacaoMod();
    ~TfrmObservacaoMod() override;

    void BackSpaceClick();
    void ApagarClick();
    void PesquisarClick();
    void EditarClick();
    void AdicionarClick();
    void ConfirmarClick();
    void SairClick();

    QString Msg(const QString &key) const;

    TBlendedShape *blsFundo;
    TBlendedShape *panCodigo;
    TBlendedShape *panDesc;
    TBlendedShape *panTeclado;
    QLabel *lblCodigo;
    QLabel *lblInformacao;
    QLabel *lblDesc;

protected:
    void FormKeyDown(int &key, Qt::KeyboardModifiers modifiers) override;
    void FormKeyPress(QChar &key) override;
    void FormClose() override;

private:
    // Locates the code of the label (first 2 characters, adjusted) in the
    // list's first field; true when found.
    bool Resolve();
    void Erro(const QString &texto);
    TMessages msgPadrao;
};

// Unit state, qualified by the unit name as other units read it.
namespace Cli_rev00450 {
extern TfrmObservacaoMod *frmObservacaoMod;
extern bool boCriado;
extern QString stCaption;
extern TClientDataSet *ClientDataSet;
extern QVariantList OleResult;
}  // namespace Cli_rev00450

// Confirmed: the chosen record's field values (empty when no code was
// chosen) followed by the free text. Left with Sair: the one element "Erro".
QVariantList ObservacaoMod(TClientDataSet *dataSet, const QString &caption);
