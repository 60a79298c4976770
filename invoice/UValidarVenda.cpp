// The pre-send checks, in the order the screen has always run them.
#include "invoice/UValidarVenda.h"

#include <QLocale>
#include <QTimeZone>

#include <stdexcept>

#include "app/data/UDados.h"
#include "app/shell/UCamposTela.h"
#include "app/shell/UFuncoes.h"
#include "app/fiscal/UFuncoesNFe.h"
#include "invoice/UMontarNFeVenda.h"
#include "app/registries/UDocumentoCadastro.h"

namespace vizu {

namespace {

// Every failed check ends here: first the dialog, then EAbortSilencioso carrying the field to
// focus and the page to show, both empty when the check names neither. The throw stops
// ValidarDigitacao, so the checks after it never run.
[[noreturn]] void Falhar(const QString& texto, const QString& campo = {}, const QString& pagina = {}) {
  MensagemDialogo(texto, mbOk, QStringLiteral("Atenção"), TTipoDialogo::Aviso);
  throw EAbortSilencioso(campo, pagina);
}

// The same stop for the checks told through MsgAtencao; it carries no field and no page.
[[noreturn]] void FalharAtencao(const QString& texto) {
  MsgAtencao(texto);
  throw EAbortSilencioso();
}

// A field of "Dados da NF-e" as the builder reads it: what its reader
// refuses (naming the field) stops here, before the question to send.
template <typename Leitura>
void ConferirLeitura(Leitura ler, const QString& campo) {
  // Only std::invalid_argument becomes a stop naming the field; any other exception from the
  // reader passes through unchanged.
  try {
    ler();
  } catch (const std::invalid_argument& e) {
    Falhar(QString::fromUtf8(e.what()), campo, QStringLiteral("Dados da NF-e"));
  }
}

}  // namespace

// Any other code, or 99 with a description, gives the empty text, meaning no refusal.
QString RecusaDoPagamento99(const QString& codigo, const QString& descricao) {
  if (codigo == QLatin1String("99") && descricao.isEmpty())
    return QStringLiteral("Necessário descrição do pagamento");
  return {};
}

// Codes other than 03 and 04 are never refused. A tpIntegra of 0 counts as no integration type
// chosen.
QString RecusaDoCartao(const QString& codigo, int tpIntegra, const QString& cnpj, const QString& autorizacao) {
  if ((codigo == QLatin1String("03") || codigo == QLatin1String("04")) &&
      (tpIntegra == 0 || cnpj.isEmpty() || autorizacao.isEmpty()))
    return QStringLiteral("Selecionado Cartão, no entanto, não foi definido os dados\r\nOperação não permitida");
  return {};
}

QString RecusaDaSaida(const QDateTime& saida, const QDateTime& emissao, const QString& campo) {
  // Both are the issuer's state's wall-clock times: compared as such, not
  // through the computer's own zone (a change of summer time in it moves
  // neither).
  auto parede = [](const QDateTime& d) { return QDateTime(d.date(), d.time(), QTimeZone::utc()); };
  // Re-stamped as UTC with the same date and time fields, so both the comparison and addDays work
  // on the numbers as shown.
  const QDateTime s = parede(saida), e = parede(emissao);
  const QString textos = QStringLiteral(" (%1; emissão %2)")
                             .arg(s.toString(QStringLiteral("dd/MM/yyyy HH:mm")),
                                  e.toString(QStringLiteral("dd/MM/yyyy HH:mm:ss")));
  // Equal times pass: an exit at 10:00 against an emission at 10:00:00 gives no refusal.
  if (s < e)
    return campo + QStringLiteral(" anterior à data e hora de emissão da nota") + textos +
           QStringLiteral(".\rInforme uma saída igual ou posterior à emissão.");
  // The limit is inclusive: an emission on day D at 10:00 allows an exit up to day D+30 at 10:00;
  // one second later is refused.
  if (s > e.addDays(30))
    return campo + QStringLiteral(" mais de 30 dias após a data e hora de emissão da nota") + textos + ".";
  return {};
}

void ValidarDigitacao(TDadosVendaProduto& v, TDados& dados, const QDateTime& emissao) {
  const QString& cfop = v.cfop;
  if (v.destNome.isEmpty() || v.destCnpjCpf.isEmpty()) Falhar(QStringLiteral("Necessário Informar destinatário."));
  // A document with wrong check digits is refused by the tax authority.
  if (const QString m = MensagemCNPJouCPF(v.destCnpjCpf); !m.isEmpty())
    Falhar(m, QStringLiteral("Edit15"), QStringLiteral("Destinatário"));
  if (v.tipoDocumento.isEmpty()) Falhar(QStringLiteral("Tipo de Documento inválido"), QStringLiteral("ComboBox1"));
  // A sale CFOP needs a presence indicator other than 0.
  if (EhCFOPVenda(cfop) && v.indicadorPresenca == 0) {
    Falhar(QStringLiteral("Indicador de presença incompatível com natureza da operação.\r"
                          "Aba Dados da NF-e / Página inicial"));
  }
  // A CFOP starting with 5 is an operation within the state, so the recipient's trimmed UF must
  // equal the UF of the issuer row.
  if (v.destUF.trimmed() != dados.QEmitente.Texto("UF") && cfop.startsWith('5'))
    Falhar(QStringLiteral("UF do emitente difere da UF do destinatário. Verifique CFOP"));
  if (v.naturezaOperacao.isEmpty()) Falhar(QStringLiteral("Favor definir a natureza da operação"));
  if (EhCFOPVendaCombustivel(cfop) &&
      (v.transpNome.isEmpty() || v.transpEndereco.isEmpty() || v.transpMunicipio.isEmpty() ||
       v.transpUF.isEmpty() || v.transpCnpj.isEmpty() || v.transpIE.isEmpty())) {
    Falhar("Para o CFOP " + cfop + " Necessário informar os dados do transportador");
  }
  // The carrier's document is checked only when one is given; the fuel check above is what
  // requires it.
  if (!v.transpCnpj.trimmed().isEmpty()) {
    if (const QString m = MensagemCNPJouCPF(v.transpCnpj.trimmed()); !m.isEmpty())
      Falhar("Transportador: " + m, QStringLiteral("Edit29"), QStringLiteral("Transporte"));
  }
  // A return CFOP needs at least one reference: an access key, a ref1A number or a receipt number.
  if (EhCFOPDevolucao(cfop) && v.chaveReferenciada.isEmpty() && v.ref1ANumero.isEmpty() && v.numeroCupom.isEmpty())
    Falhar(QStringLiteral("Para este CFOP, Necessário Referenciar a nota."));
  // A null Campo_1 in the issuer row stops the checks.
  if (dados.QEmitente.Campo("Campo_1").isNull()) {
    FalharAtencao(QStringLiteral("NECESSÁRIO INFORMAR O TIPO DE REGIME DE TRIBUTAÇÃO\r MENU CADASTROS / EMITENTE / ALTERA"));
  }
  // Type and CFOP are matched by their first characters: a type starting with 0 cannot carry a
  // CFOP starting with 5 or 6, and one starting with 1 cannot carry a CFOP starting with 1 or 2.
  if (v.tipoDocumento.startsWith('0') && (cfop.startsWith('5') || cfop.startsWith('6')))
    Falhar(QStringLiteral("Tipo de documento não compatível com CFOP"));
  if (v.tipoDocumento.startsWith('1') && (cfop.startsWith('1') || cfop.startsWith('2')))
    Falhar(QStringLiteral("TIPO DE DOCUMENTO NÃO COMPATÍVEL COM CFOP"));
  if (v.ufEmitente.isEmpty() || v.municipioEmitente.isEmpty())
    Falhar(QStringLiteral("MUNICÍPIO OU UF DO EMITENTE INVÁLIDO"), QStringLiteral("Edit9"));
  if (v.destEndereco.isEmpty()) Falhar(QStringLiteral("VERIFIQUE ENDEREÇO "), QStringLiteral("Edit17"));
  if (v.destUF.isEmpty()) Falhar(QStringLiteral("VERIFIQUE UF "), QStringLiteral("Edit23"));
  if (v.destMunicipio.isEmpty()) Falhar(QStringLiteral("VERIFIQUE ENDEREÇO "), QStringLiteral("Edit24"));
  if (v.destBairro.isEmpty()) Falhar(QStringLiteral("VERIFIQUE BAIRRO "), QStringLiteral("Edit20"));
  // Dots and dashes are removed wherever they are, spaces only at the ends: "12.345-678" becomes
  // "12345678". The cleaned text is written back to v even when the size check below then stops.
  QString cep = v.destCep;
  cep.remove('.');
  cep = cep.trimmed();
  cep.remove('-');
  cep = cep.trimmed();
  v.destCep = cep;
  // Only the count is checked: any 8 characters pass.
  if (cep.isEmpty() || cep.size() != 8) {
    Falhar(QStringLiteral("CEP INVÁLIDO. NÃO PODE CONTER \"-\" OU \".\" E DEVE SER EXATAMENTE 8 NÚMEROS "),
           QStringLiteral("Edit21"));
  }
  // The index is clamped to 0..16, so an index out of range picks the first or the last text; the
  // text's first two characters are the payment code.
  const QString pagamento = TextosPagamento()[std::clamp(v.pagamento, 0, 16)].left(2);
  if (const QString m = RecusaDoPagamento99(pagamento, v.descricaoPagamento99); !m.isEmpty()) Falhar(m);
  if (v.destCodMunicipio.isEmpty() || v.destCodMunicipio == QLatin1String("0")) {
    Falhar(QStringLiteral("Favor selecionar código do município. * ABA DESTINATÁRIO"), QStringLiteral("Edit36"),
           QStringLiteral("Destinatário"));
  }
  if (const QString m = RecusaDoCartao(pagamento, v.cartaoTpIntegra, v.cartaoCnpj, v.cartaoAutorizacao);
      !m.isEmpty()) {
    // Set before Falhar throws, so the reset is still in v after the stop.
    v.pagamento = 0;
    Falhar(m, QStringLiteral("cbPag"));
  }
  // The totals are reckoned the builder's way: a grid total of "0,00" or an item value that is not
  // above zero stops.
  const TTotaisGrade totais = TMontadorNFeVenda::totalizarPedido(v.itens);
  if (totais.Edit25 == QLatin1String("0,00") || !(totais.valorItens > 0))
    Falhar(QStringLiteral("VERIFIQUE ÍTENS DE PRODUTOS"), {}, QStringLiteral("Produtos"));
  // Only an empty volumes field stops here; its content is not read.
  if (v.volumes.isEmpty()) FalharAtencao(QStringLiteral("QUANTIDADE TOTAL INVÁLIDA.\rVEJA ABA TRANSPORTE "));
  if (v.localEntrega && v.localRetirada)
    Falhar(QStringLiteral("Selecionar apenas se endereço de Entrega ou Retirada"));
  if ((v.localEntrega || v.localRetirada) && v.localCodMunicipio.isEmpty())
    Falhar(QStringLiteral("Código do município para local de entrega inválido"));
  if (!v.saidaIgualEmissao) {
    // The time is read twice. The first read, through ConferirLeitura, turns a refusal into a stop
    // naming Edit73, so the second read inside the comparison does not raise it.
    ConferirLeitura([&] { LerHoraSaida(v.horaSaida); }, QStringLiteral("Edit73"));
    // The exit typed (or left as the screen offered it when it opened) goes
    // with the note: one the authority refuses is not sent.
    const QString m = RecusaDaSaida(QDateTime(v.dataSaida, LerHoraSaida(v.horaSaida)), emissao,
                                    QStringLiteral("Data/Hora saída"));
    if (!m.isEmpty()) Falhar(m, QStringLiteral("Edit73"), QStringLiteral("Dados da NF-e"));
  }
  // The model of the referenced receipt is read only when that reference is checked.
  if (v.referenciarCupom) ConferirLeitura([&] { ModeloCupomReferenciado(v.modeloCupom); }, QStringLiteral("Edit86"));
  // The note's rows keep its recipient and its items' descriptions as the
  // note carries them (the sales report groups by the description): a
  // text wider than its column stops here, before anything is stored.
  if (const QString m = MensagemTextoLongo(QStringLiteral("NOME / RAZÃO SOCIAL"), v.destNome,
                                           LarguraDaColuna(u"VendaNfe", u"Cliente"));
      !m.isEmpty()) {
    Falhar(m, QStringLiteral("Edit14"), QStringLiteral("Destinatário"));
  }
  // The column width is read once for all the items; the message numbers the items from 1.
  const int descricao = LarguraDaColuna(u"ItensVendaNfe", u"Descricao");
  for (std::size_t i = 0; i < v.itens.size(); ++i) {
    const QString rotulo = QStringLiteral("DESCRIÇÃO do item %1").arg(i + 1);
    if (const QString m = MensagemTextoLongo(rotulo, v.itens[i].Descricao, descricao); !m.isEmpty())
      Falhar(m, {}, QStringLiteral("Produtos"));
  }
}

}  // namespace vizu
