// Field definitions of the DANFE report datasets, one table per dataset.
#include "danfe/VIZuNFeDANFEFRCampos.h"

namespace vizu::relatorio {

namespace {

using T = TTipoCampo;

// A text field capped at n characters; Flt and Int below pass a size of 0.
TDefinicaoCampo Txt(const char* nome, int n) { return {nome, T::Texto, n}; }
TDefinicaoCampo Flt(const char* nome) { return {nome, T::Real, 0}; }
TDefinicaoCampo Int(const char* nome) { return {nome, T::Inteiro, 0}; }

// Address fields after a document field whose name and size the caller picks.
std::vector<TDefinicaoCampo> Endereco(const char* documento, int tamDocumento) {
  return {Txt(documento, tamDocumento), Txt("XLgr", 60), Txt("Nro", 60), Txt("XCpl", 60),
          Txt("XBairro", 60), Txt("CMun", 7), Txt("XMun", 60), Txt("UF", 2)};
}

// Pickup and delivery places: CNPJ at 18 and the address first, then name, CEP, country, phone and
// IE appended in that order.
std::vector<TDefinicaoCampo> Local() {
  std::vector<TDefinicaoCampo> c = Endereco("CNPJ", 18);
  for (auto d : {Txt("XNome", 60), Txt("CEP", 9), Txt("CPais", 4), Txt("XPais", 60),
                 Txt("Fone", 17), Txt("IE", 15)})
    c.push_back(d);
  return c;
}

}  // namespace

// Built once on first call; function-local static initialisation runs once even with concurrent
// callers. Names with no branch in CamposConjuntoDANFE, such as Eventos and Inutilizacao, get an
// empty field list.
const std::vector<std::string_view>& NomesConjuntosDANFE() {
  static const std::vector<std::string_view> nomes = {
      "Identificacao", "Emitente",      "Destinatario",  "DadosProdutos",
      "CalculoImposto", "Transportador", "Veiculo",       "Volumes",
      "Eventos",       "ISSQN",         "Fatura",        "LocalRetirada",
      "LocalEntrega",  "InformacoesAdicionais", "Pagamento", "Parametros",
      "Duplicatas",    "Inutilizacao"};
  return nomes;
}

// Exact, case-sensitive matching on the dataset name; each branch returns a fresh vector.
std::vector<TDefinicaoCampo> CamposConjuntoDANFE(std::string_view nome) {
  if (nome == "Identificacao")
    return {Txt("Id", 44),       Flt("Versao"),        Txt("Chave", 60),   Txt("cUF", 2),
            Txt("cNF", 9),       Txt("NatOp", 60),     Txt("IndPag", 1),   Txt("Mod_", 2),
            Txt("Serie", 3),     Txt("NNF", 11),       Txt("DEmi", 19),    Txt("DSaiEnt", 10),
            Txt("TpNF", 1),      Txt("CMunFG", 7),     Txt("TpImp", 1),    Txt("TpEmis", 1),
            Txt("CDV", 1),       Txt("TpAmb", 1),      Txt("FinNFe", 1),   Txt("ProcEmi", 1),
            Txt("VerProc", 6),   Txt("HoraSaida", 10), Txt("MensagemFiscal", 200),
            Txt("URL", 1000),    Txt("xPed", 20)};
  // Emitter: document, name and trade name first, then address, contacts, registrations, tax
  // regime and a 1000-character address text.
  if (nome == "Emitente") {
    std::vector<TDefinicaoCampo> c = {Txt("CNPJ", 18), Txt("XNome", 60), Txt("XFant", 60)};
    for (auto d : {Txt("XLgr", 60), Txt("Nro", 60), Txt("XCpl", 60), Txt("XBairro", 60),
                   Txt("CMun", 7), Txt("XMun", 60), Txt("UF", 2), Txt("CEP", 9),
                   Txt("CPais", 4), Txt("XPais", 60), Txt("Fone", 17), Txt("IE", 15),
                   Txt("IM", 15), Txt("IEST", 15), Txt("CRT", 1), Txt("DESCR_CST", 30),
                   Txt("DADOS_ENDERECO", 1000)})
      c.push_back(d);
    return c;
  }
  // Recipient fields are wider than the emitter's: CNPJCPF takes 20 and IE 18, plus a
  // 400-character consumer field.
  if (nome == "Destinatario") {
    std::vector<TDefinicaoCampo> c = {Txt("CNPJCPF", 20), Txt("XNome", 60)};
    for (auto d : {Txt("XLgr", 60), Txt("Nro", 60), Txt("XCpl", 60), Txt("XBairro", 60),
                   Txt("CMun", 7), Txt("XMun", 60), Txt("UF", 2), Txt("CEP", 9),
                   Txt("CPais", 4), Txt("XPais", 60), Txt("Fone", 17), Txt("IE", 18),
                   Txt("Consumidor", 400)})
      c.push_back(d);
    return c;
  }
  // Both places share one definition list.
  if (nome == "LocalRetirada" || nome == "LocalEntrega") return Local();
  if (nome == "Transportador")
    return {Txt("ModFrete", 20), Txt("CNPJCPF", 18), Txt("XNome", 60), Txt("IE", 15),
            Txt("XEnder", 60),   Txt("XMun", 60),    Txt("UF", 2)};
  if (nome == "Veiculo") return {Txt("PLACA", 8), Txt("UF", 2), Txt("RNTC", 20)};
  if (nome == "Volumes")
    return {Flt("QVol"), Txt("Esp", 60), Txt("Marca", 60), Txt("NVol", 60), Flt("PesoL"),
            Flt("PesoB")};
  // Monetary amounts arrive as preformatted text of 18 characters, while quantities and unit
  // prices are Real; the product description takes up to 10000 characters.
  if (nome == "DadosProdutos")
    return {Txt("CProd", 60),       Txt("cEAN", 60),         Txt("XProd", 120),
            Txt("infAdProd", 1000), Txt("NCM", 9),           Txt("EXTIPI", 8),
            Txt("genero", 8),       Txt("CFOP", 4),          Txt("UCom", 6),
            Flt("QCom"),            Flt("VUnCom"),           Txt("VProd", 18),
            Txt("cEANTrib", 60),    Txt("UTrib", 6),         Flt("QTrib"),
            Flt("vUnTrib"),         Txt("vFrete", 18),       Txt("vOutro", 18),
            Txt("vSeg", 18),        Txt("vDesc", 18),        Txt("ORIGEM", 1),
            Txt("CST", 3),          Txt("vBC", 18),          Txt("pICMS", 18),
            Txt("vICMS", 18),       Txt("vIPI", 18),         Txt("vIPIDevol", 18),
            Txt("pIPI", 18),        Txt("VTotTrib", 18),     Txt("ChaveNFe", 50),
            Txt("vISSQN", 18),      Txt("vBcISSQN", 18),     Txt("vBcST", 18),
            Txt("pMVAST", 18),      Txt("pICMSST", 18),      Txt("vICMSST", 18),
            Txt("DescricaoProduto", 10000), Txt("Unidade", 14), Txt("Quantidade", 50),
            Txt("ValorUnitario", 50), Txt("ValorLiquido", 18), Txt("ValorAcrescimos", 18),
            Txt("ValorDescontos", 18), Txt("xPed", 15),      Int("nItemPed")};
  // Every total is Real except the text naming the tax source.
  if (nome == "CalculoImposto")
    return {Flt("VBC"),       Flt("VICMS"),      Flt("VBCST"),     Flt("VST"),
            Flt("VProd"),     Flt("VFrete"),     Flt("VSeg"),      Flt("VDesc"),
            Flt("vICMSDeson"), Flt("VII"),       Flt("VIPI"),      Flt("VPIS"),
            Flt("VCOFINS"),   Flt("VOutro"),     Flt("VNF"),       Flt("VTotTrib"),
            Flt("VTribPerc"), Txt("VTribFonte", 100), Flt("vTotPago"), Flt("vTroco"),
            Flt("ValorApagar"), Flt("VFCP"),     Flt("VFCPST"),    Flt("VFCPSTRet"),
            Flt("VIPIDevol")};
  if (nome == "ISSQN")
    return {Flt("vSERV"), Flt("vBC"), Flt("vISS"), Flt("vDescIncond"), Flt("vISSRet")};
  if (nome == "Duplicatas")
    return {Txt("NDup", 60), Txt("DVenc", 10), Flt("VDup"), Txt("ChaveNFe", 50)};
  // iForma is the only integer; the original, discount and net amounts are Real.
  if (nome == "Fatura")
    return {Int("iForma"), Txt("Pagamento", 20), Txt("nFat", 60), Flt("vOrig"), Flt("vDesc"),
            Flt("vLiq")};
  if (nome == "Pagamento")
    return {Txt("tPag", 50), Flt("vPag"), Flt("vTroco"), Txt("CNPJ", 50), Txt("tBand", 50),
            Txt("cAut", 20)};
  if (nome == "InformacoesAdicionais")
    // The whole text goes to the layout (a memo field): cut at a fixed size,
    // a long additional text would print only in part.
    return {Txt("OBS", 65535), Int("LinhasOBS"), Txt("MensagemSEFAZ", 200)};
  // Single-character text fields hold flags; the logo is a blob, the QR code a graphic, the
  // receipt time a date-time, and one flag a true Boolean.
  if (nome == "Parametros")
    return {Txt("poscanhoto", 1),
            Txt("ResumoCanhoto", 200),
            Txt("Mensagem0", 60),
            Txt("Imagem", 256),
            Txt("Sistema", 300),
            Txt("Usuario", 60),
            Txt("Site", 60),
            Txt("Email", 60),
            Txt("Desconto", 60),
            Txt("TotalLiquido", 60),
            Txt("ChaveAcesso_Descricao", 90),
            Txt("Contingencia_ID", 36),
            Txt("Contingencia_Descricao", 60),
            Txt("Contingencia_Valor", 60),
            Int("LinhasPorPagina"),
            Txt("LogoExpandido", 1),
            Txt("DESCR_CST", 30),
            Txt("ConsultaAutenticidade", 300),
            Txt("sDisplayFormat", 25),
            Int("iFormato"),
            Int("Casas_qCom"),
            Int("Casas_vUnCom"),
            Txt("Mask_qCom", 30),
            Txt("Mask_vUnCom", 30),
            {"LogoCarregado", T::Blob, 0},
            {"QrCodeCarregado", T::Grafico, 0},
            Txt("QrCodeLateral", 1),
            Txt("ImprimeEm1Linha", 1),
            Txt("ImprimeEmDuasLinhas", 1),
            Txt("DescricaoViaEstabelec", 30),
            Int("QtdeItens"),
            Txt("ExpandirDadosAdicionaisAuto", 1),
            Int("ImprimeDescAcrescItem"),
            Txt("nProt", 30),
            {"dhRecbto", T::DataHora, 0},
            Txt("poscanhotolayout", 1),
            {"ExibeICMSDesoneradoComoDesconto", T::Logico, 0}};
  // Any name not matched above gets an empty field list.
  return {};
}

}  // namespace vizu::relatorio
