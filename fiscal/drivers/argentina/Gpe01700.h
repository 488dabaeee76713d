// Argentine fiscal printer through the control on a hidden form (model 26).
//
// The operations the fiscal facade routes to this family. Until the family is
// built every one answers as a driver whose printer is not ready: false, an
// empty text or date, outputs untouched, and an error line in the fiscal log.
#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>
#include <QVariant>

class TClientDataSet;

#include "platform/Forms.h"

class TfrmArgentina : public TForm
{
public:
    explicit TfrmArgentina(QWidget *parent = nullptr);

    bool AbreCupom_Bematech_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &);
    bool DataImp_Bematech_Argentina(QString &, const QString &);
    bool Estado_Imp_Argentina();
    bool FechaCupom_Bematech_Argentina(const QString &, TClientDataSet *, TClientDataSet *, const QString &, double);
    bool IniciaImp_Bematech_Argentina(const QString &);
    bool Leitura_x_Argentina(const QString &);
    bool GeraReciboSagria_Bematech_argentina(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, const QString &, bool, bool);
    bool StartImpFis_Argentina(const QString &, const QString &);
    bool Suprimento_Bematech_Argentina(double, bool, const QString &);
    bool VendaItem_Bematech_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
    void RelProd_Bematech_Argentina(TClientDataSet *, const QString &, const QString &, const QString &, bool &);
    bool Reducao_Z_Bematech_Argentina(const QString &);
    bool Cancela_Item_Argentina(const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, const QString &, double, double, const QString &);
    bool Abre_Gaveta_Argentina();
};

// The hidden form of the current Argentine printer; nullptr when none.
extern TfrmArgentina *frmArgentina;

