// The product-sale screen's controls handed to the note builder and the
// emission road, and the road's answers shown back on the screen.
#include "invoice/UVendaProdutoEstrada.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateTimeEdit>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTabWidget>

#include "invoice/UEmissaoVendaProduto.h"
#include "invoice/UMontarNFeVenda.h"
#include "invoice/UVendaProduto.h"

namespace vizu {

// Copies the screen into the entries one field at a time, with no checks of its own. Some combos
// give their text and others their index (finalidade, consumidorFinal, indicadorPresenca,
// pagamento), so reordering the items of those combos changes the values the builder and the road
// read.
TDadosVendaProduto DadosDaTela(const TFVendaProduto& t) {
  TDadosVendaProduto v;
  v.numeroNota = t.Edit7->text();
  v.modelo = t.Edit5->text();
  v.serie = t.edtSerie->text();
  v.naturezaOperacao = t.edNaturezaOpera->text();
  v.cfop = t.Edit1->text();
  v.indPag = t.cbIndPag->currentText();
  v.tipoDocumento = t.ComboBox1->currentText();
  v.destinoOperacao = t.cbxDestinoOperacao->currentText();
  v.formaEmissao = t.ComboBox3->currentText();
  v.finalidade = t.ComboBox4->currentIndex();
  v.consumidorFinal = t.cbConsumidorFinal->currentIndex();
  v.indicadorPresenca = t.cbIndPres->currentIndex();
  v.saidaIgualEmissao = t.CheckBox1->isChecked();
  v.dataSaida = t.DTDataSaida->date();
  v.horaSaida = t.Edit73->text();
  v.ufEmitente = t.Edit9->text();
  v.municipioEmitente = t.Edit10->text();

  v.referenciarNFe = t.cb1->isChecked();
  v.chaveReferenciada = t.Edit48->text();
  v.referenciarCupom = t.cbRefCupom->isChecked();
  v.modeloCupom = t.Edit86->text();
  v.numeroCupom = t.EdNumeroCupom->text();
  v.numeroCOO = t.EdNCOO->text();
  v.referenciarNota1A = t.cbRefNota1A->isChecked();
  v.ref1AcUF = t.Edit80->text();
  v.ref1AAMM = t.Edit81->text();
  v.ref1ACNPJ = t.Edit82->text();
  v.ref1AModelo = t.Edit83->text();
  v.ref1ASerie = t.Edit84->text();
  v.ref1ANumero = t.edNumeroNota1a->text();

  // The recipient is the customer placed on the screen, by the name and
  // document of its row; with none placed, the note has none.
  v.destNome = t.ClienteAtual != 0 ? t.NomeClienteAtual : QString();
  v.destCnpjCpf = t.ClienteAtual != 0 ? t.DocumentoClienteAtual : QString();
  v.destIE = t.Edit16->text();
  v.destEndereco = t.Edit17->text();
  v.destNumero = t.Edit18->text();
  v.destComplemento = t.Edit19->text();
  v.destBairro = t.Edit20->text();
  v.destCep = t.Edit21->text();
  v.destUF = t.Edit23->text();
  v.destMunicipio = t.Edit24->text();
  v.destCodMunicipio = t.Edit36->text();
  v.destIndicadorIE = t.Edit52->text();
  v.destISUF = t.edtISUF->text();
  v.destFone = t.MaskEdit3->text();

  v.localRetirada = t.cbRetirada->isChecked();
  v.localEntrega = t.cbEntrega->isChecked();
  v.localCnpjCpf = t.edtCNPJCPF->text();
  v.localLogradouro = t.edtxLgr->text();
  v.localNumero = t.edtnro->text();
  v.localComplemento = t.edtxCpl->text();
  v.localBairro = t.edtxBairro->text();
  v.localCodMunicipio = t.edtcMun->text();
  v.localMunicipio = t.edtxMun->text();
  v.localUF = t.edtUF->text();

  v.pagamento = t.cbPag->currentIndex();
  // Filled only through GuardarDescricaoPagamento99 after the "99" dialog, and emptied by
  // cbPagChange on every payment change.
  v.descricaoPagamento99 = DescricaoPagamento99;
  // The card fields are set by cbPagChange only for payment codes "03" and "04"; any other payment
  // leaves them zeroed or empty.
  v.cartaoTpIntegra = t.vtpIntegra;
  v.cartaoCnpj = t.vcnpjInstPagto;
  v.cartaoBandeira = t.vtBand;
  v.cartaoAutorizacao = t.vcAut;

  v.fatura = t.edFatura->text();
  // Installments go in the order SpeedButton11Click added them, with values already in cents; that
  // method accepts no more than three.
  for (const TDuplicataTela& d : t.cdsDuplicata) v.duplicatas.push_back({d.dNDUP, d.dDVENC, d.dVDUP});

  v.frete = t.edFrete->text();
  v.seguro = t.edSeguro->text();
  // Only index 1 counts as "IPI in the ICMS base"; any other index, including none, gives false.
  v.ipiNaBaseIcms = t.cbIpinaBaseIcms->currentIndex() == 1;

  v.tipoFrete = t.cbTipoFrete->currentText();
  v.transpCnpj = t.Edit29->text();
  v.transpNome = t.Edit22->text();
  v.transpIE = t.Edit30->text();
  v.transpEndereco = t.Edit26->text();
  v.transpMunicipio = t.Edit27->text();
  v.transpUF = t.Edit28->text();
  v.veiculoPlaca = t.Edit31->text();
  v.veiculoUF = t.Edit32->text();
  v.veiculoRNTC = t.edtRNTC->text();
  v.reboque = t.CheckBox3->isChecked();
  v.reboquePlaca = t.Edit76->text();
  v.reboqueUF = t.Edit77->text();
  v.reboqueRNTC = t.Edit78->text();
  v.volumes = t.Edit33->text();
  v.especie = t.Edit34->text();
  v.marca = t.Edit35->text();
  v.numeracao = t.edNumeracao->text();
  v.pesoLiquido = t.Edit37->text();
  v.pesoBruto = t.Edit38->text();

  v.infoFisco = t.Memo3->toPlainText();
  v.infoContribuinte = t.Memo4->toPlainText();

  // Items go in grid order, built the same way totalizarPedido builds them, so the note and the
  // screen's totals start from the same rows; unit and barcode are not carried.
  for (const TItemVendaTela& i : t.Itens)
    v.itens.push_back({i.Codigo, i.Descricao, i.Qtde, i.Preco, i.Total, i.Desconto, i.Pedido, i.ItemPedido, i.CFOP});
  return v;
}

namespace {

// A check that stopped: its control gets the focus, its page is shown.
void MostrarParada(TFVendaProduto& t, const EAbortSilencioso& e) {
  // Every tab whose text matches is selected in turn, so with repeated titles the last one wins;
  // an empty page name leaves the page as it is.
  if (!e.pagina.isEmpty()) {
    for (int i = 0; i < t.PageControl2->count(); ++i)
      if (t.PageControl2->tabText(i) == e.pagina) t.PageControl2->setCurrentIndex(i);
  }
  if (!e.campo.isEmpty()) {
    // Controle turns the field name into a widget; with no widget found, nothing is focused and no
    // inner tab changes.
    if (QWidget* w = t.Controle(e.campo)) {
      // Also the inner page that holds it (the references lie on pages of
      // "Dados da NF-e").
      for (QTabWidget* abas : t.findChildren<QTabWidget*>()) {
        for (int i = 0; i < abas->count(); ++i)
          if (abas->widget(i)->isAncestorOf(w)) abas->setCurrentIndex(i);
      }
      w->setFocus();
    }
  }
}

// Runs only after Emitir or Visualizar returns without a stop, so a stopped check leaves both
// memos as they were.
void AposMontagem(TFVendaProduto& t, TMontadorNFeVenda& m) {
  t.memoInfo->setPlainText(m.memoInfo().join("\r\n"));
  t.memoCont->setPlainText(m.memoCont().join("\r\n"));
}

}  // namespace

// Each hook captures montador and emissao by reference, which is why both must outlive the screen.
void LigarEstradaVenda(TAmbienteVendaProduto& a, TMontadorNFeVenda& montador, TEmissaoVendaProduto& emissao) {
  // False tells BitBtn8Click to add nothing. Only EAbortSilencioso is caught; any other exception
  // passes to the caller.
  a.verificaCadCFOP = [&montador](TFVendaProduto& t) {
    try {
      montador.VerificaCadCFOP(t.ProdutoAtual, t.edCFOP->text());
      return true;
    } catch (const EAbortSilencioso& e) {
      MostrarParada(t, e);
      return false;
    }
  };
  // Reads the whole screen on every call; TabSheet6Show uses the result in the billing total.
  a.ipiDaVenda = [&montador](TFVendaProduto& t) { return montador.IPIDaVenda(DadosDaTela(t)); };
  a.emitir = [&montador, &emissao](TFVendaProduto& t) {
    // The road's screen callbacks are rebound to this screen on each emission, before Emitir, so
    // calls made during emission reach the screen that asked. They capture t by reference.
    emissao.Tela.HabilitarEmitir = [&t](bool b) { t.BitBtn2->setEnabled(b); };
    emissao.Tela.Ocupada = [&t](bool b) { t.Ocupar(b); };
    emissao.Tela.finalizaForm = [&t](const QString& proximo) { t.finalizaForm(proximo); };
    emissao.Tela.chamaRelacaoNota = [&t] { t.chamaRelacaoNota(); };
    emissao.Tela.MostrarNumero = [&t](const QString& numero) { t.Edit7->setText(numero); };
    // The entries are read once, before emission; a number that MostrarNumero writes into Edit7
    // during the run does not change venda.
    TDadosVendaProduto venda = DadosDaTela(t);
    try {
      emissao.Emitir(venda);
      AposMontagem(t, montador);
      // Status and reason are stored only when Emitir returns; after a stop they keep their
      // earlier values.
      t.mStatus = emissao.Resultado().cStat;
      t.mMotivo = emissao.Resultado().xMotivo;
    } catch (const EAbortSilencioso& e) {
      MostrarParada(t, e);
    }
  };
  // Unlike emitir, the preview does not set emissao.Tela's callbacks.
  a.visualizar = [&montador, &emissao](TFVendaProduto& t) {
    try {
      emissao.Visualizar(DadosDaTela(t));
      AposMontagem(t, montador);
    } catch (const EAbortSilencioso& e) {
      MostrarParada(t, e);
    }
  };
}

}  // namespace vizu
