// The "Importa XML" page of the product-sale screen: a received or earlier
// note read from its TXT or XML file into the shared NF-e component, listed
// as a tree, its issuer registered and taken as the recipient, and its
// transport data offered to the "Transporte" page.
#include <QCheckBox>
#include <QDate>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QTreeWidget>

#include <cmath>

#include "app/data/UDados.h"
#include "app/data/VIZuEsquema.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UDialogos.h"
#include "app/shell/UFuncoes.h"
#include "document/fscNFe.h"
#include "document/fscNFeItens.h"
#include "document/fscNFeTotais.h"
#include "document/fscProcNFe.h"
#include "foundation/fiscal/fscConversao.h"
#include "interchange/fscNFeRTXT.h"
#include "invoice/UVendaProduto.h"
#include "webservices/component/VIZuNFe.h"
#include "webservices/component/VIZuNFeNotasFiscais.h"
#include "invoice/UConversoesVenda.h"

namespace vizu {

namespace {

using venda::Q;

// The platform's general floating-point text with the decimal comma.
QString Numero(double v) { return QString::number(v, 'g', 15).replace('.', ','); }
// Currency goes through double and the general format: 1234.50 lists as "1234,5", with trailing
// zeros dropped and no thousands separator.
QString Numero(const Currency& v) { return Numero(v.ToDouble()); }

// TDateTime counts days from 30/12/1899, with the fraction as time of day. Days are turned into
// milliseconds (86400000 per day) and rounded to the nearest one, so 1.5 gives 31/12/1899
// 12:00:00. A zero (unset) date lists as 30/12/1899.
QDateTime DataHoraDe(TDateTime t) {
  const QDateTime base(QDate(1899, 12, 30), QTime(0, 0));
  return base.addMSecs(static_cast<qint64>(std::llround(static_cast<double>(t) * 86400000.0)));
}
QString Data(TDateTime t) { return DataHoraDe(t).date().toString("dd/MM/yyyy"); }
QString DataHora(TDateTime t) { return DataHoraDe(t).toString("dd/MM/yyyy HH:mm:ss"); }
// The postcode as the note writes it, eight digits: the document model
// holds it as a number, which drops a São Paulo capital's leading zero.
QString CepDoCliente(int cep) { return cep > 0 ? QString::number(cep).rightJustified(8, '0') : QString(); }
// Pads to at least three digits for node titles: 1 gives "001", 42 gives "042", 1000 stays "1000".
QString Contador(int n) { return QString("%1").arg(n, 3, 10, QChar('0')); }

// The item is built with its parent, so it is appended under it and the tree owns it; the caller
// never deletes it.
QTreeWidgetItem* No(QTreeWidgetItem* pai, const QString& texto) {
  auto* n = new QTreeWidgetItem(pai);
  n->setText(0, texto);
  return n;
}

// Appends the lines "label" + value under the node.
struct TLinhas {
  // The node that receives the lines. The struct only points to it and never owns it.
  QTreeWidgetItem* no;
  // Each call appends one child "label+value", with the label read as UTF-8. It returns *this so
  // the calls can chain: TLinhas{n}("a=", x)("b=", y).
  TLinhas& operator()(const char* rotulo, const QString& valor) {
    No(no, QString::fromUtf8(rotulo) + valor);
    return *this;
  }
  // Every overload funnels into the QString one. Integers print plainly; Currency and double print
  // through Numero, with the decimal comma.
  TLinhas& operator()(const char* rotulo, const std::string& valor) { return (*this)(rotulo, Q(valor)); }
  TLinhas& operator()(const char* rotulo, int valor) { return (*this)(rotulo, QString::number(valor)); }
  TLinhas& operator()(const char* rotulo, const Currency& valor) { return (*this)(rotulo, Numero(valor)); }
  TLinhas& operator()(const char* rotulo, double valor) { return (*this)(rotulo, Numero(valor)); }
};

// `n` is the item's 1-based position, used in the titles "Produto001" and in the fuel subgroups.
// The order is: product lines, import declarations with their additions, medicines, weapons, fuel,
// then the taxes.
void ListarItem(QTreeWidgetItem* raiz, const TDetCollectionItem& det, int n) {
  const TProd& p = det.Prod;
  QTreeWidgetItem* item = No(raiz, "Produto" + Contador(n));
  TLinhas{item}("nItem=", p.nItem)("cProd=", p.cProd)("cEAN=", p.cEAN)("xProd=", p.xProd)("NCM=", p.NCM)(
      "EXTIPI=", p.EXTIPI)("CFOP=", p.CFOP)("uCom=", p.uCom)("qCom=", p.qCom)("vUnCom=", p.vUnCom)(
      "vProd=", p.vProd)("cEANTrib=", p.cEANTrib)("uTrib=", p.uTrib)("qTrib=", p.qTrib)("vUnTrib=", p.vUnTrib)(
      "vFrete=", p.vFrete)("vSeg=", p.vSeg)("vDesc=", p.vDesc)("vOutro=", p.vOutro)(
      "indTot=", IndicadorTotalParaTexto(p.IndTot))("xPed=", p.xPed)("nItemPedido=", p.nItemPed)(
      "infAdProd=", det.infAdProd);

  for (int i = 0; i < p.DI.Count(); ++i) {
    const TDICollectionItem& di = *p.DI.Items(i);
    // The first declaration without a number ends the listing; declarations after it are not
    // shown.
    if (di.nDi.empty()) break;
    QTreeWidgetItem* g = No(item, "DI" + Contador(i + 1));
    TLinhas{g}("nDi=", di.nDi)("dDi=", Data(di.dDi))("xLocDesemb=", di.xLocDesemb)("UFDesemb=", di.UFDesemb)(
        "dDesemb=", Data(di.dDesemb))("cExportador=", di.cExportador);
    for (int j = 0; j < di.adi.Count(); ++j) {
      const TAdiCollectionItem& a = *di.adi.Items(j);
      // Additions are numbered within their own declaration, from 001 for each DI.
      TLinhas{No(g, "LADI" + Contador(j + 1))}("nAdicao=", a.nAdicao)("nSeqAdi=", a.nSeqAdi)(
          "cFabricante=", a.cFabricante)("vDescDI=", a.vDescDI);
    }
  }
  for (int i = 0; i < p.med.Count(); ++i) {
    const TmedCollectionItem& m = *p.med.Items(i);
    TLinhas{No(item, "Medicamento" + Contador(i + 1))}("nLote=", m.nLote)("qLote=", m.qLote)("dFab=", Data(m.dFab))(
        "dVal=", Data(m.dVal))("vPMC=", m.vPMC);
  }
  for (int i = 0; i < p.arma.Count(); ++i) {
    const TarmaCollectionItem& a = *p.arma.Items(i);
    TLinhas{No(item, "Arma" + Contador(i + 1))}("nSerie=", a.nSerie)("tpArma=", TipoArmaParaTexto(a.tpArma))(
        "nCano=", a.nCano)("descr=", a.descr);
  }
  // The fuel group is listed only for a positive ANP product code.
  if (p.comb.cProdANP > 0) {
    const TComb& c = p.comb;
    QTreeWidgetItem* g = No(item, "Combustivel");
    TLinhas{g}("cProdANP=", c.cProdANP)("CODIF=", c.CODIF)("qTemp=", c.qTemp)("UFcons=", c.UFcons)("pGLP=", c.pGLP)(
        "pGNn=", c.pGNn)("pGNi=", c.pGNi)("vPart=", c.vPart);
    // The fuel subgroups are titled with the item's number `n`, not a counter: item 3 gives
    // "CIDE003".
    TLinhas{No(g, "CIDE" + Contador(n))}("qBCprod=", c.CIDE.qBCProd)("vAliqProd=", c.CIDE.vAliqProd)(
        "vCIDE=", c.CIDE.vCIDE);
    TLinhas{No(g, "ICMSComb" + Contador(n))}("vBCICMS=", c.ICMS.vBCICMS)("vICMS=", c.ICMS.vICMS)(
        "vBCICMSST=", c.ICMS.vBCICMSST)("vICMSST=", c.ICMS.vICMSST);
    // The interstate and consumption subgroups appear only when their base is above zero.
    if (c.ICMSInter.vBCICMSSTDest > Currency{})
      TLinhas{No(g, "ICMSInter" + Contador(n))}("vBCICMSSTDest=", c.ICMSInter.vBCICMSSTDest)(
          "vICMSSTDest=", c.ICMSInter.vICMSSTDest);
    if (c.ICMSCons.vBCICMSSTCons > Currency{})
      TLinhas{No(g, "ICMSCons" + Contador(n))}("vBCICMSSTCons=", c.ICMSCons.vBCICMSSTCons)(
          "vICMSSTCons=", c.ICMSCons.vICMSSTCons)("UFCons=", c.ICMSCons.UFcons);
  }

  const TImposto& imp = det.Imposto;
  QTreeWidgetItem* gi = No(item, "Imposto");
  // The ISSQN and ICMS branches exclude each other: an item with an ISSQN situation lists ISSQN
  // and no ICMS node.
  if (imp.ISSQN.cSitTrib != ISSQNcSitTribVazio) {
    TLinhas{No(gi, "ISSQN")}("vBC=", imp.ISSQN.vBC)("vAliq=", imp.ISSQN.vAliq)("vISSQN=", imp.ISSQN.vISSQN)(
        "cMunFG=", imp.ISSQN.cMunFG)("cListServ=", imp.ISSQN.cListServ);
  } else {
    const TICMS& i = imp.ICMS;
    // Both CST and CSOSN are listed whatever the issuer's regime, so one of them shows the enum's
    // text for an unused code.
    TLinhas{No(gi, "ICMS")}("CST=", CSTIcmsParaTexto(i.CST))("CSOSN=", CSOSNIcmsParaTexto(i.CSOSN))(
        "orig=", OrigemMercadoriaParaTexto(i.orig))("modBC=", DeterminacaoBaseIcmsParaTexto(i.modBC))(
        "pRedBC=", i.pRedBC)("vBC=", i.vBC)("pICMS=", i.pICMS)("vICMS=", i.vICMS)(
        "modBCST=", DeterminacaoBaseIcmsSTParaTexto(i.modBCST))("pMVAST=", i.pMVAST)("pRedBCST=", i.pRedBCST)(
        "vBCST=", i.vBCST)("pICMSST=", i.pICMSST)("vICMSST=", i.vICMSST)("vBCSTRet=", i.vBCSTRet)(
        "vICMSSTRet=", i.vICMSSTRet)("pCredSN=", i.pCredSN)("vCredICMSSN=", i.vCredICMSSN);
  }
  // IPI is listed only when its base is positive, and II the same way below.
  if (imp.IPI.vBC > Currency{}) {
    const TIPI& i = imp.IPI;
    TLinhas{No(gi, "IPI")}("CST=", CstIpiParaTexto(i.CST))("clEnq=", i.clEnq)("CNPJProd=", i.CNPJProd)(
        "cSelo=", i.cSelo)("qSelo=", i.qSelo)("cEnq=", i.cEnq)("vBC=", i.vBC)("qUnid=", i.qUnid)("vUnid=", i.vUnid)(
        "pIPI=", i.pIPI)("vIPI=", i.vIPI);
  }
  if (imp.II.vBc > Currency{})
    TLinhas{No(gi, "II")}("vBc=", imp.II.vBc)("vDespAdu=", imp.II.vDespAdu)("vII=", imp.II.vII)("vIOF=", imp.II.vIOF);
  {
    const TPIS& i = imp.PIS;
    // The CST text picks the PIS lines. "01"/"02" list base, rate and value. "03" lists quantity
    // and unit rate. "99" lists all of them. Any other CST lists the CST alone.
    const std::string cst = CstPisParaTexto(i.CST);
    TLinhas l{No(gi, "PIS")};
    l("CST=", cst);
    if (cst == "01" || cst == "02") l("vBC=", i.vBC)("pPIS=", i.pPIS)("vPIS=", i.vPIS);
    if (cst == "03") l("qBCProd=", i.qBCProd)("vAliqProd=", i.vAliqProd)("vPIS=", i.vPIS);
    if (cst == "99") l("vBC=", i.vBC)("pPIS=", i.pPIS)("qBCProd=", i.qBCProd)("vAliqProd=", i.vAliqProd)("vPIS=", i.vPIS);
  }
  // PIS ST is listed only for a positive base.
  if (imp.PISST.vBc > Currency{})
    TLinhas{No(gi, "PISST")}("vBc=", imp.PISST.vBc)("pPis=", imp.PISST.pPis)("qBCProd=", imp.PISST.qBCProd)(
        "vAliqProd=", imp.PISST.vAliqProd)("vPIS=", imp.PISST.vPIS);
  {
    const TCOFINS& i = imp.COFINS;
    // COFINS follows the same CST rule as PIS: "01"/"02" by rate, "03" by quantity, "99" both,
    // others the CST only.
    const std::string cst = CstCofinsParaTexto(i.CST);
    TLinhas l{No(gi, "COFINS")};
    l("CST=", cst);
    if (cst == "01" || cst == "02") l("vBC=", i.vBC)("pCOFINS=", i.pCOFINS)("vCOFINS=", i.vCOFINS);
    if (cst == "03") l("qBCProd=", i.qBCProd)("vAliqProd=", i.vAliqProd)("vCOFINS=", i.vCOFINS);
    if (cst == "99")
      l("vBC=", i.vBC)("pCOFINS=", i.pCOFINS)("qBCProd=", i.qBCProd)("vAliqProd=", i.vAliqProd)("vCOFINS=", i.vCOFINS);
  }
  // COFINS ST is listed only for a positive base.
  if (imp.COFINSST.vBC > Currency{})
    TLinhas{No(gi, "COFINSST")}("vBC=", imp.COFINSST.vBC)("pCOFINS=", imp.COFINSST.pCOFINS)(
        "qBCProd=", imp.COFINSST.qBCProd)("vAliqProd=", imp.COFINSST.vAliqProd)("vCOFINS=", imp.COFINSST.vCOFINS);
}

// The customer row of the imported note's issuer (by name and CNPJ/CPF),
// opened in `q`; false when it is not registered. A name stored cut to
// the narrower column of earlier versions is the same customer.
bool AcharEmitenteNosClientes(TConsulta& q, const TEmit& emitente) {
  // The search uses two names: the full one and `cortado`. `cortado` is cut only when the schema
  // knows an earlier, narrower width for Clientes.Nome; otherwise both parameters are the same
  // name.
  const QString nome = Q(emitente.xNome);
  QString cortado = nome;
  if (const TTabela* t = AcharTabela(u"Clientes")) {
    if (const TColuna* c = AcharColuna(*t, u"Nome"); c != nullptr && c->larguraAnterior > 0) {
      // The cut counts code points (UCS-4), not UTF-16 units. With an earlier width of 40, a
      // 50-character name is matched by its first 40 characters too.
      const auto cps = nome.toUcs4();
      if (cps.size() > c->larguraAnterior)
        cortado = QString::fromUcs4(reinterpret_cast<const char32_t*>(cps.constData()), c->larguraAnterior);
    }
  }
  // Either name counts, but the CNPJ/CPF must be equal. A customer with the same name and another
  // document is no match.
  q.SetSQL("select * from clientes with (noLock) where (nome=:P0 or nome=:P1) and cnpj=:P2");
  q.SetParametro(0, nome);
  q.SetParametro(1, cortado);
  q.SetParametro(2, Q(emitente.CNPJCPF));
  q.Abrir();
  // The query is left open on the found row for the caller.
  return !q.Vazia();
}

// The issuer as the customer table would hold it: every text fits its
// column, or the first that does not is told naming the recipient's field
// and the note's tag. False: refused.
bool EmitenteCabeNosClientes(const TEmit& emitente) {
  // Eleven texts are checked: name, document, IE and the address fields. The CEP is checked in its
  // eight-digit padded form, the one that is later inserted.
  const TenderEmit& e = emitente.EnderEmit;
  const auto campo = [](const char* rotulo, const char* tag, const QString& texto, const char* coluna) {
    // Each label reads like "NOME / RAZÃO SOCIAL (xNome do emitente)", so the message names both
    // the screen field and the note's tag.
    return TTextoGravado{nullptr, QString::fromUtf8(rotulo) + " (" + tag + " do emitente)", texto, "Clientes", coluna};
  };
  return TextosCabem({campo("NOME / RAZÃO SOCIAL", "xNome", Q(emitente.xNome), "Nome"),
                      campo("CNPJ / CPF", "CNPJ", Q(emitente.CNPJCPF), "cnpj"),
                      campo("INSCRIÇÃO ESTADUAL", "IE", Q(emitente.IE), "IE"),
                      campo("ENDEREÇO", "xLgr", Q(e.xLgr), "Endereco"),
                      campo("NÚMERO", "nro", Q(e.nro), "Numero"),
                      campo("BAIRRO", "xBairro", Q(e.xBairro), "Bairro"),
                      campo("COMPLEMENTO", "xCpl", Q(e.xCpl), "Complemento"),
                      campo("MUNICÍPIO", "xMun", Q(e.xMun), "Cidade"),
                      campo("UF", "UF", Q(e.UF), "Estado"),
                      campo("CEP", "CEP", CepDoCliente(e.CEP), "Cep"),
                      campo("TELEFONE", "fone", Q(e.fone), "Fone")},
                     [](const QString& m) {
                       // TextosCabem hands the text for the field that does not fit. It is
                       // prefixed with the refusal so the user learns why nothing was imported.
                       AvisoVenda("A nota não foi importada: o emitente dela não cabe no cadastro de clientes.\r" +
                                  m);
                     });
}

}  // namespace

void TFVendaProduto::BitBtn6Click() {
  // Production ("1") opens the authorised-notes folder by default; any other environment opens the
  // test folder. A cancelled dialog imports nothing.
  const QString pasta = PastaFixa(CodigoAmbiente() == "1" ? "XML_NFeTavro" : "XML_NfeTeste");
  const QString arquivo = Dialogos().EscolherArquivoAbrir(
      "Selecione a NFE", pasta, "Arquivos NFE (*.XML *.xml);;Arquivos XML (*.XML *.xml);;Todos os Arquivos (*.*)");
  if (arquivo.isEmpty()) return;
  Importar(arquivo);
}

void TFVendaProduto::Importar(const QString& arquivo) {
  // Without the NF-e component the click does nothing.
  if (FAmbiente.nfe == nullptr) return;
  TNotasFiscais& notas = FAmbiente.nfe->NotasFiscais();
  // Cleared first so the component holds only the notes of this file, whether they come from TXT
  // or XML.
  notas.Clear();
  NotaFiscal* nota = notas.Add();
  bool txt = false;
  {
    // The TXT reader fills the first note. Through NovaNota it appends one more note to the
    // component for each further note in the file.
    TNFeRTXT leitor(nota->NFe());
    leitor.NovaNota = [&notas]() -> TNFe& { return notas.Add()->NFe(); };
    // `txt` is true only when the file loaded and parsed as TXT; otherwise the XML reader below
    // gets the same file.
    if (leitor.CarregarArquivo(arquivo.toStdString())) txt = leitor.LerTxt();
  }
  if (!txt) {
    // Notes the TXT attempt may have left half filled are dropped before the XML load.
    notas.Clear();
    // A file that is no NF-e (unreadable, or XML without a note) is refused
    // alike, and the page keeps the last import.
    bool carregou = false;
    try {
      // Only std::exception is turned into a refusal; other exception types leave the method.
      carregou = notas.LoadFromFile(arquivo.toStdString(), false);
    } catch (const std::exception&) {
      carregou = false;
    }
    // A load that yields zero notes is refused the same as a failed one. The tree and the fields
    // are not touched, since clearing happens only further down.
    if (!carregou || notas.Count() == 0) {
      MensagemDialogo("Arquivo NFe Inválido", mbOk, "", TTipoDialogo::Informacao);
      return;
    }
  }

  TDados& d = Dados();
  // Every issuer to register is checked before anything is registered or
  // shown: a note refused leaves the page, the fields and the customers as
  // they were.
  for (int n = 0; n < notas.Count(); ++n) {
    const TEmit& emitente = notas.Items(n)->NFe().Emit;
    // Each note's issuer either already is a customer or must fit the Clientes columns. The first
    // that fails ends the import before the tree is cleared or any row is inserted.
    if (!AcharEmitenteNosClientes(d.QClientes, emitente) && !EmitenteCabeNosClientes(emitente)) return;
  }

  // The tree is cleared only now, after every issuer passed.
  trvwNFe->clear();
  // These hold the last volume seen across all notes and are written to the fields only after the
  // loop.
  QString qVolFinal, nVolFinal;
  for (int n = 0; n < notas.Count(); ++n) {
    const TNFe& nfe = notas.Items(n)->NFe();
    auto* raiz = new QTreeWidgetItem(trvwNFe);
    // The root node of each note is titled with its infNFe ID.
    raiz->setText(0, Q(nfe.infNFe.ID));
    No(raiz, "ID= " + Q(nfe.infNFe.ID));

    const TProcNFe& proc = nfe.procNFe;
    TLinhas{No(raiz, "procNFe")}("tpAmb= ", TipoAmbienteParaTexto(proc.tpAmb))("verAplic= ", proc.verAplic)(
        "chNFe= ", proc.chNFe)("dhRecbto= ", DataHora(proc.dhRecbto))("nProt= ", proc.nProt)("digVal= ", proc.digVal)(
        "cStat= ", proc.cStat)("xMotivo= ", proc.xMotivo);
    // The protocol's key goes to Edit53; with several notes the last one stays. BitBtn9Click
    // requires it to be 44 characters.
    Edit53->setText(Q(proc.chNFe));

    const TIde& ide = nfe.Ide;
    QTreeWidgetItem* gide = No(raiz, "Ide");
    TLinhas{gide}("cNF= ", ide.cNF)("natOp= ", ide.natOp)("indPag= ", IndicadorPagamentoParaTexto(ide.indPag))(
        "modelo= ", ide.modelo)("serie= ", ide.serie)("nNF= ", ide.nNF)("dEmi= ", Data(ide.dEmi))(
        "dSaiEnt= ", Data(ide.dSaiEnt))("hSaiEnt= ", Data(ide.hSaiEnt))("tpNF= ", TipoNFeParaTexto(ide.tpNF))(
        "finNFe= ", FinalidadeNFeParaTexto(ide.finNFe))("verProc= ", ide.verProc)("cUF= ", ide.cUF)(
        "cMunFG= ", ide.cMunFG)("tpImp= ", TipoImpressaoParaTexto(ide.tpImp))(
        "tpEmis= ", TipoEmissaoParaTexto(ide.tpEmis))("cDV= ", ide.cDV)("tpAmb= ", TipoAmbienteParaTexto(ide.tpAmb))(
        "finNFe= ", FinalidadeNFeParaTexto(ide.finNFe))("procEmi= ", ProcessoEmissaoParaTexto(ide.procEmi))(
        "verProc= ", ide.verProc)("dhCont= ", DataHora(ide.dhCont))("xJust= ", ide.xJust);
    // The emission date shown is the last note's dEmi, as dd/MM/yyyy.
    Edit68->setText(Data(ide.dEmi));
    // Each reference node is created under the previous reference node, not under Ide. Three
    // references form a chain three levels deep.
    QTreeWidgetItem* paiRef = gide;
    for (int i = 0; i < ide.NFref.Count(); ++i) {
      const TNFrefCollectionItem& r = *ide.NFref.Items(i);
      // A reference with an NF-e key also lists the RefNF fields, empty or not.
      if (!r.refNFe.empty()) {
        paiRef = No(paiRef, "NFRef" + Contador(i + 1));
        TLinhas{paiRef}("refNFe= ", r.refNFe)("cUF= ", r.RefNF.cUF)("AAMM= ", r.RefNF.AAMM)("CNPJ= ", r.RefNF.CNPJ)(
            "modelo= ", r.RefNF.modelo)("serie= ", r.RefNF.serie)("nNF= ", r.RefNF.nNF);
      }
      if (!r.RefECF.nCOO.empty()) {
        paiRef = No(paiRef, "refECF" + Contador(i + 1));
        TLinhas{paiRef}("mod= ", ECFModRefParaTexto(r.RefECF.modelo))("nECF= ", r.RefECF.nECF)("nCOO= ", r.RefECF.nCOO);
      }
      if (r.RefNFP.nNF > 0) {
        paiRef = No(paiRef, "RefNFP" + Contador(i + 1));
        TLinhas{paiRef}("cUF= ", r.RefNFP.cUF)("AAMM= ", r.RefNFP.AAMM)("CNPJCPF= ", r.RefNFP.CNPJCPF)(
            "IE= ", r.RefNFP.IE)("modelo= ", r.RefNFP.modelo)("serie= ", r.RefNFP.serie)("nNF= ", r.RefNFP.nNF);
      }
    }

    // The issuer of the imported note becomes the recipient, registered
    // once, whole (checked above).
    const TEmit& emitente = nfe.Emit;
    // Searched again per note: if a file holds two notes of one issuer, the second finds the row
    // the first inserted and adds no duplicate.
    if (!AcharEmitenteNosClientes(d.QClientes, emitente)) {
      const TenderEmit& e = emitente.EnderEmit;
      d.QProcessa.SetSQL(
          "Insert into Clientes (Nome, cnpj, IE, Endereco, Numero, Bairro, Complemento, Cidade, Estado, Cep, Fone, "
          "CodigoMun) values (:P0, :P1, :P2, :P3, :P4, :P5, :P6, :P7, :P8, :P9, :P10, :P11)");
      // Twelve values in the column order of the insert, bound to P0..P11 by position. The CEP is
      // padded to eight digits and cMun is passed as a number.
      const QVariantList v{Q(emitente.xNome), Q(emitente.CNPJCPF), Q(emitente.IE),    Q(e.xLgr), Q(e.nro),
                           Q(e.xBairro),  Q(e.xCpl),       Q(e.xMun),     Q(e.UF),   CepDoCliente(e.CEP),
                           Q(e.fone),     e.cMun};
      for (int i = 0; i < v.size(); ++i) d.QProcessa.SetParametro(i, v[i]);
      d.QProcessa.Executar();
    }
    // The issuer's document goes into Edit15 before the screen's BitBtn1Click handler runs, so
    // that handler sees it in place.
    Edit15->setText(Q(emitente.CNPJCPF));
    BitBtn1Click();

    QTreeWidgetItem* gemit = No(raiz, "Emit");
    TLinhas{gemit}("CNPJCPF= ", emitente.CNPJCPF)("IE=", emitente.IE)("xNome=", emitente.xNome)("xFant=", emitente.xFant)(
        "IEST=", emitente.IEST)("IM=", emitente.IM)("CNAE=", emitente.CNAE)("CRT=", CRTParaTexto(emitente.CRT));
    {
      const TenderEmit& e = emitente.EnderEmit;
      TLinhas{No(gemit, "EnderEmit")}("Fone=", e.fone)("CEP=", e.CEP)("xLgr=", e.xLgr)("nro=", e.nro)("xCpl=", e.xCpl)(
          "xBairro=", e.xBairro)("cMun=", e.cMun)("xMun=", e.xMun)("UF", e.UF)("cPais=", e.cPais)("xPais=", e.xPais);
    }
    // The Avulsa group is listed only when it carries a CNPJ.
    if (!nfe.Avulsa.CNPJ.empty()) {
      const TAvulsa& a = nfe.Avulsa;
      TLinhas{No(raiz, "Avulsa")}("CNPJ=", a.CNPJ)("xOrgao=", a.xOrgao)("matr=", a.matr)("xAgente=", a.xAgente)(
          "fone=", a.fone)("UF=", a.UF)("nDAR=", a.nDAR)("dEmi=", Data(a.dEmi))("vDAR=", a.vDAR)("repEmi=", a.repEmi)(
          "dPag=", Data(a.dPag));
    }
    {
      const TDest& de = nfe.Dest;
      QTreeWidgetItem* gdest = No(raiz, "Dest");
      TLinhas{gdest}("CNPJCPF= ", de.CNPJCPF)("IE=", de.IE)("ISUF=", de.ISUF)("xNome=", de.xNome)("email=", de.Email);
      const TenderDest& e = de.EnderDest;
      TLinhas{No(gdest, "EnderDest")}("Fone=", e.fone)("CEP=", e.CEP)("xLgr=", e.xLgr)("nro=", e.nro)("xCpl=", e.xCpl)(
          "xBairro=", e.xBairro)("cMun=", e.cMun)("xMun=", e.xMun)("UF=", e.UF)("cPais=", e.cPais)("xPais=", e.xPais);
    }
    // Items are numbered from 1 in their order in the note.
    for (int i = 0; i < nfe.Det.Count(); ++i) ListarItem(raiz, *nfe.Det.Items(i), i + 1);

    const TTotal& tot = nfe.Total;
    QTreeWidgetItem* gtot = No(raiz, "Total");
    {
      const TICMSTot& t = tot.ICMSTot;
      TLinhas{No(gtot, "ICMSTot")}("vBC=", t.vBC)("vICMS=", t.vICMS)("vBCST=", t.vBCST)("vST=", t.vST)(
          "vProd=", t.vProd)("vFrete=", t.vFrete)("vSeg=", t.vSeg)("vDesc=", t.vDesc)("vII=", t.vII)("vIPI=", t.vIPI)(
          "vPIS=", t.vPIS)("vCOFINS=", t.vCOFINS)("vOutro=", t.vOutro)("vNF=", t.vNF);
      // A note without items leaves the products total at zero, so no note
      // without items can pass as having a value.
      Edit25->setText(nfe.Det.Count() > 0 ? FormatarNumeroTela(t.vNF.ToDouble(), 2, false) : QString("0,00"));
    }
    // ISSQN totals are listed only when the service total is positive.
    if (tot.ISSQNtot.vServ > Currency{})
      TLinhas{No(gtot, "ISSQNtot")}("vServ=", tot.ISSQNtot.vServ)("vBC=", tot.ISSQNtot.vBC)("vISS=", tot.ISSQNtot.vISS)(
          "vPIS=", tot.ISSQNtot.vPIS)("vCOFINS=", tot.ISSQNtot.vCOFINS);
    {
      const TretTrib& r = tot.retTrib;
      TLinhas{No(gtot, "retTrib")}("vRetPIS=", r.vRetPIS)("vRetCOFINS=", r.vRetCOFINS)("vRetCSLL=", r.vRetCSLL)(
          "vBCIRRF=", r.vBCIRRF)("vIRRF=", r.vIRRF)("vBCRetPrev=", r.vBCRetPrev)("vRetPrev=", r.vRetPrev);
    }

    const TTransp& tr = nfe.Transp;
    QTreeWidgetItem* gtr = No(raiz, "Transp");
    {
      const TTransporta& t = tr.Transporta;
      TLinhas{No(gtr, "Transporta")}("modFrete=", ModalidadeFreteParaTexto(tr.modFrete))("CNPJCPF=", t.CNPJCPF)(
          "xNome=", t.xNome)("IE=", t.IE)("xEnder=", t.xEnder)("xMun=", t.xMun)("UF=", t.UF);
      // The carrier's data goes into the import page's fields. With several notes the last note's
      // carrier stays, and BitBtn9Click copies these fields onward.
      Edit66->setText(Q(t.CNPJCPF));
      Edit63->setText(Q(t.xNome));
      Edit67->setText(Q(t.IE));
      Edit64->setText(Q(t.xEnder));
      Edit65->setText(Q(t.xMun));
      Edit69->setText(Q(t.UF));
    }
    {
      const TretTransp& r = tr.retTransp;
      TLinhas{No(gtr, "retTransp")}("vServ=", r.vServ)("vBCRet=", r.vBCRet)("pICMSRet=", r.pICMSRet)(
          "vICMSRet=", r.vICMSRet)("CFOP=", r.CFOP)("cMunFG=", r.cMunFG);
    }
    TLinhas{No(gtr, "veicTransp")}("placa=", tr.veicTransp.placa)("UF=", tr.veicTransp.UF)("RNTC=", tr.veicTransp.RNTC);
    // The vehicle's plate and UF, later copied by BitBtn9Click to Edit31 and Edit32.
    Edit54->setText(Q(tr.veicTransp.placa));
    Edit55->setText(Q(tr.veicTransp.UF));
    for (int i = 0; i < tr.Reboque.Count(); ++i) {
      const TreboqueCollectionItem& r = *tr.Reboque.Items(i);
      TLinhas{No(gtr, "Reboque" + Contador(i + 1))}("placa=", r.placa)("UF=", r.UF)("RNTC=", r.RNTC);
    }
    // Every volume overwrites species, brand and weights, so the fields end with the last volume
    // of the last note.
    for (int i = 0; i < tr.Vol.Count(); ++i) {
      const TVolCollectionItem& v = *tr.Vol.Items(i);
      QTreeWidgetItem* gv = No(gtr, "Volume" + Contador(i + 1));
      TLinhas{gv}("qVol=", v.qVol)("esp=", v.esp)("marca=", v.marca)("nVol=", v.nVol)("pesoL=", v.pesoL)("pesoB", v.pesoB);
      Edit57->setText(Q(v.esp));
      Edit60->setText(Q(v.marca));
      // Weights are written with the decimal comma through Numero: 12.5 shows "12,5".
      Edit61->setText(Numero(v.pesoL));
      Edit62->setText(Numero(v.pesoB));
      // The volume quantity goes to the whole-number quantity field; the
      // numbering text to the numbering field.
      qVolFinal = QString::number(v.qVol);
      nVolFinal = Q(v.nVol);
      QTreeWidgetItem* paiLacre = gv;
      for (int j = 0; j < v.Lacres.Count(); ++j) {
        // Seal nodes nest under the previous seal. Their title joins the volume and seal counters,
        // so the second seal of the first volume is "Lacre001002".
        paiLacre = No(paiLacre, "Lacre" + Contador(i + 1) + Contador(j + 1));
        TLinhas{paiLacre}("nLacre=", v.Lacres.Items(j)->nLacre);
      }
    }

    QTreeWidgetItem* gcobr = No(raiz, "Cobr");
    const TFat& fat = nfe.Cobr.Fat;
    // The invoice lines are always listed, even when the note has no Fat group.
    TLinhas{No(gcobr, "Fat")}("nFat=", fat.nFat)("vOrig=", fat.vOrig)("vDesc=", fat.vDesc)("vLiq=", fat.vLiq);
    for (int i = 0; i < nfe.Cobr.Dup.Count(); ++i) {
      const TDupCollectionItem& dup = *nfe.Cobr.Dup.Items(i);
      // Duplicates are numbered from 001, each with its due date as dd/MM/yyyy.
      TLinhas{No(gcobr, "Duplicata" + Contador(i + 1))}("nDup=", dup.nDup)("dVenc=", Data(dup.dVenc))("vDup=", dup.vDup);
    }

    const TInfAdic& ia = nfe.InfAdic;
    QTreeWidgetItem* gia = No(raiz, "InfAdic");
    // The complementary texts are listed even when empty, followed by their observation and
    // process subgroups.
    TLinhas{gia}("infCpl=", ia.infCpl)("infAdFisco=", ia.infAdFisco);
    for (int i = 0; i < ia.obsCont.Count(); ++i)
      TLinhas{No(gia, "obsCont" + Contador(i + 1))}("xCampo=", ia.obsCont.Items(i)->xCampo)(
          "xTexto=", ia.obsCont.Items(i)->xTexto);
    for (int i = 0; i < ia.obsFisco.Count(); ++i)
      TLinhas{No(gia, "obsFisco" + Contador(i + 1))}("xCampo=", ia.obsFisco.Items(i)->xCampo)(
          "xTexto=", ia.obsFisco.Items(i)->xTexto);
    for (int i = 0; i < ia.procRef.Count(); ++i)
      TLinhas{No(gia, "procRef" + Contador(i + 1))}("nProc=", ia.procRef.Items(i)->nProc)(
          "indProc=", IndicadorProcessoParaTexto(ia.procRef.Items(i)->indProc));
    // Export is listed only with a shipping UF, and purchase only with a commitment note number.
    if (!nfe.exporta.UFembarq.empty())
      TLinhas{No(raiz, "exporta")}("UFembarq=", nfe.exporta.UFembarq)("xLocEmbarq=", nfe.exporta.xLocEmbarq);
    if (!nfe.compra.xNEmp.empty())
      TLinhas{No(raiz, "compra")}("xNEmp=", nfe.compra.xNEmp)("xPed=", nfe.compra.xPed)("xCont=", nfe.compra.xCont);
  }
  // The last volume's quantity (a whole number, as the volumes quantity
  // must be) and its numbering text.
  if (!qVolFinal.isEmpty()) Edit33->setText(qVolFinal);
  // A note with no volumes keeps the quantity and numbering fields as they were.
  if (!nVolFinal.isEmpty()) edNumeracao->setText(nVolFinal);
}

void TFVendaProduto::BitBtn9Click() {
  // Edit53 is filled by Importar with the protocol's key. Any length other than 44, including
  // empty, means no note was imported yet.
  if (Edit53->text().isEmpty() || Edit53->text().size() != 44) {
    AvisoVenda("Necessário realizar pesquisa");
    return;
  }
  // Declining here cancels the whole transfer.
  if (!MsgConfirma("Confirma importação dos dados ")) return;
  // This second question only decides whether the note is referenced. Answering No still copies
  // the transport data below.
  if (MsgConfirma("Referencia a Nota")) {
    // The reference goes through TabSheet9: both boxes are checked and Edit48 is enabled and given
    // the key, then SpeedButton4Click runs with those fields set.
    PageControl1->setCurrentWidget(TabSheet9);
    cb1->setChecked(true);
    CheckBox2->setChecked(true);
    Edit48->setEnabled(true);
    Edit48->setText(Edit53->text());
    SpeedButton4Click();
  }
  // The import page's staging fields go to the transport fields. Carrier name, address, city, UF,
  // CNPJ/CPF and IE come first, then volume species and brand, plate and its UF, and net and gross
  // weight.
  Edit22->setText(Edit63->text());
  Edit26->setText(Edit64->text());
  Edit27->setText(Edit65->text());
  Edit28->setText(Edit69->text());
  Edit29->setText(Edit66->text());
  Edit30->setText(Edit67->text());
  Edit34->setText(Edit57->text());
  Edit35->setText(Edit60->text());
  Edit31->setText(Edit54->text());
  Edit32->setText(Edit55->text());
  Edit37->setText(Edit61->text());
  Edit38->setText(Edit62->text());
  MostrarPagina(TabSheet4);
}

}  // namespace vizu
