// IBM 4610 fiscal printer on its serial protocol (model 16).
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

QString ImpressaoVenda(TClientDataSet *, TClientDataSet *, TClientDataSet *, const QString &, const QString &, const QString &, const QString &, TClientDataSet *, TClientDataSet *, TClientDataSet *, double, double);
bool Leitura_X_IBM();
bool Reducao_Z_IBM();
bool Reducao_Z_IBM_data(const QString &);
bool IniciaImp_IBM();
QString NrCupon_IBM();
void CarregaRec_IBM(TClientDataSet *);
bool Conferencia_IBM(const QString &, const QString &, const QString &, const QString &, const QVariant &, double, double, double, double, double, double);
bool Suprimento_IBM(double);
bool Sangria_IBM(double);
bool GeraReciboSangria_IBM(TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, TClientDataSet *, const QDateTime &, bool, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, bool &, TClientDataSet *, const QString &, const QString &, bool, bool, bool);
void RelProd_IBM(TClientDataSet *, const QString &, const QString &);
bool ExportRedZ_IBM(TClientDataSet *, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&, TClientDataSet *&);
bool Compr_Cred_IBM(QString &, TClientDataSet *, double, const QString &, const QString &, const QString &);
bool Abre_Gaveta_IBM();
bool StartImpFis_IBM();
