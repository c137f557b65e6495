<?xml version="1.0" encoding="UTF-8"?>
<!-- The book's pronunciation lexicon. The sentence rules respell words so that a voice reading
     letters alone says them right ("honest" -> "on eszt"); a voice that takes phonemes says each
     respelled form by the phones written here instead: the dictionary pronunciation of the word
     the rule respells, in its sense in the book (lead -> "led", the metal), and the pronunciation
     meant for each of the book's names, whatever its case ("TARROWGH"). One lexeme a line, in the
     order of the rows that make its form; the comment names them and the word respelled.
     Graphemes match whole words without regard to case; IPA as in General American. -->
<lexicon version="1.0" xmlns="http://www.w3.org/2005/01/pronunciation-lexicon"
         xmlns:xsi="http://www.w3.org/2001/XMLSchema-instance"
         xsi:schemaLocation="http://www.w3.org/2005/01/pronunciation-lexicon http://www.w3.org/TR/2007/CR-pronunciation-lexicon-20071212/pls.xsd"
         alphabet="ipa" xml:lang="en-US">
  <lexeme><grapheme>Sir Vade</grapheme><phoneme>sɚˈveɪd</phoneme></lexeme> <!-- B8: surveyed -->
  <lexeme><grapheme>simple heart id</grapheme><phoneme>sˈɪmpəlhˈɑːɹtᵻd</phoneme></lexeme> <!-- B92: simple-hearted -->
  <lexeme><grapheme>jeeminy</grapheme><phoneme>ˈdʒɛmɪni</phoneme></lexeme> <!-- B94: geeminy -->
  <lexeme><grapheme>Viss medda kay trix nat you ree</grapheme><phoneme>ˈvɪs ˌmɛdəˈkeɪtɹɪks nəˈtjʊɹiː</phoneme></lexeme> <!-- B98: the name Vis medicatrix naturae -->
  <lexeme><grapheme>loud</grapheme><phoneme>ˈlaʊd</phoneme></lexeme> <!-- B99: &apos;lowed -->
  <lexeme><grapheme>adam and teen</grapheme><phoneme>ˈædɐmˌæntiːn</phoneme></lexeme> <!-- B100: adamantine -->
  <lexeme><grapheme>dinnuh fash yer sell</grapheme><phoneme>ˈdɪnə ˈfæʃ jɚˈsɛl</phoneme></lexeme> <!-- B101: the name dinna fash yersel -->
  <lexeme><grapheme>misses</grapheme><phoneme>ˈmɪsɪz</phoneme></lexeme> <!-- B102: missis -->
  <lexeme><grapheme>ol&apos;</grapheme><phoneme>ˈoʊl</phoneme></lexeme> <!-- B103: Ole -->
  <lexeme><grapheme>person ate ing</grapheme><phoneme>pˈɜːsənˌeɪtɪŋ</phoneme></lexeme> <!-- B104: personating -->
  <lexeme><grapheme>Hi Yigh</grapheme><phoneme>haɪ ˈjaɪ</phoneme></lexeme> <!-- B108: Hi-YI -->
  <lexeme><grapheme>drother</grapheme><phoneme>ˈdɹʌðɚ</phoneme></lexeme> <!-- B109 B155: druther -->
  <lexeme><grapheme>suit id</grapheme><phoneme>sˈuːtᵻd</phoneme></lexeme> <!-- B112 B181: suited -->
  <lexeme><grapheme>tear E</grapheme><phoneme>ˈtæɹi</phoneme></lexeme> <!-- B114: tarry -->
  <lexeme><grapheme>Pelly shaw</grapheme><grapheme>Pellishaw</grapheme><phoneme>ˈpɛliʃɔː</phoneme></lexeme> <!-- B115: the name Pellishaw -->
  <lexeme><grapheme>on ear uh gate id</grapheme><phoneme>ʌnˈɪɹɪɡeɪtɪd</phoneme></lexeme> <!-- B117: unirrigated -->
  <lexeme><grapheme>on cushioned</grapheme><phoneme>ʌnˈkʊʃənd</phoneme></lexeme> <!-- B118: uncushioned -->
  <lexeme><grapheme>Dray</grapheme><grapheme>Dreigh</grapheme><phoneme>ˈdɹeɪ</phoneme></lexeme> <!-- B119: the name Dreigh -->
  <lexeme><grapheme>owe ing</grapheme><phoneme>ˈoʊɪŋ</phoneme></lexeme> <!-- B121: owing -->
  <lexeme><grapheme>Caw three</grapheme><grapheme>Cawthry</grapheme><phoneme>ˈkɔːθɹiː</phoneme></lexeme> <!-- B123: the name Cawthry -->
  <lexeme><grapheme>good heart id</grapheme><phoneme>ɡˈʊdhˈɑːɹtᵻd</phoneme></lexeme> <!-- B124: good-hearted -->
  <lexeme><grapheme>reed</grapheme><phoneme>ˈɹiːd</phoneme></lexeme> <!-- B126 B288: read -->
  <lexeme><grapheme>sup luh kay shen</grapheme><phoneme>sˌʌplɪkˈeɪʃən</phoneme></lexeme> <!-- B128: supplication -->
  <lexeme><grapheme>o bayed</grapheme><phoneme>oʊbˈeɪd</phoneme></lexeme> <!-- B129: obeyed -->
  <lexeme><grapheme>jurn ead</grapheme><phoneme>dʒˈɜːnid</phoneme></lexeme> <!-- B130: journeyed -->
  <lexeme><grapheme>I&apos;d</grapheme><phoneme>ˈaɪd</phoneme></lexeme> <!-- B131: eyed -->
  <lexeme><grapheme>toooth</grapheme><phoneme>ˈtuːːθ</phoneme></lexeme> <!-- B134: tooth -->
  <lexeme><grapheme>djoo</grapheme><phoneme>ˈdʒuː</phoneme></lexeme> <!-- B135: D&apos;you -->
  <lexeme><grapheme>Old wick</grapheme><grapheme>Aldwyck</grapheme><phoneme>ˈoʊldwɪk</phoneme></lexeme> <!-- B136: the name Aldwyck -->
  <lexeme><grapheme>vill</grapheme><phoneme>vɪl</phoneme></lexeme> <!-- B138: ville -->
  <lexeme><grapheme>lem me</grapheme><phoneme>ˈlɛmi</phoneme></lexeme> <!-- B142: lemme -->
  <lexeme><grapheme>jen you whine</grapheme><phoneme>ˈdʒɛnjuːwaɪn</phoneme></lexeme> <!-- B143: genuwyne -->
  <lexeme><grapheme>wealthy err</grapheme><phoneme>wˈɛlθiɚ</phoneme></lexeme> <!-- B144: wealthier -->
  <lexeme><grapheme>shant</grapheme><phoneme>ˈʃænt</phoneme></lexeme> <!-- B146: sha&apos;n&apos;t -->
  <lexeme><grapheme>dub lit</grapheme><phoneme>dˈʌblət</phoneme></lexeme> <!-- B149: doublet -->
  <lexeme><grapheme>bo</grapheme><phoneme>ˈboʊ</phoneme></lexeme> <!-- B151 B152 B229 B413: bow -->
  <lexeme><grapheme>wait id</grapheme><phoneme>wˈeɪtᵻd</phoneme></lexeme> <!-- B153: waited -->
  <lexeme><grapheme>shush</grapheme><phoneme>ʃˈʌʃ</phoneme></lexeme> <!-- B154: Sh -->
  <lexeme><grapheme>Stayyyge</grapheme><phoneme>ˈsteɪːdʒ</phoneme></lexeme> <!-- B156: Sta-a-age -->
  <lexeme><grapheme>on ist</grapheme><phoneme>ˈɑːnɪst</phoneme></lexeme> <!-- B158: HONEST -->
  <lexeme><grapheme>watch dogs</grapheme><phoneme>wˈɑːtʃdˈɑːɡz</phoneme></lexeme> <!-- B160: watch-dogs -->
  <lexeme><grapheme>pie zon</grapheme><phoneme>ˈpaɪzən</phoneme></lexeme> <!-- B163: p&apos;ison -->
  <lexeme><grapheme>it</grapheme><phoneme>ɪt</phoneme></lexeme> <!-- B173: &apos;t -->
  <lexeme><grapheme>mun eeed</grapheme><phoneme>ˈmʌnid</phoneme></lexeme> <!-- B177: moneyed -->
  <lexeme><grapheme>ide</grapheme><phoneme>ˈaɪd</phoneme></lexeme> <!-- B179: eyed -->
  <lexeme><grapheme>stead eeee</grapheme><phoneme>ˈstɛdiː</phoneme></lexeme> <!-- B180: steady-y-y-y; Stead-y-y-y -->
  <lexeme><grapheme>gen&apos;l lee</grapheme><phoneme>ˈdʒɛnɚli</phoneme></lexeme> <!-- B182: gen&apos;ally -->
  <lexeme><grapheme>diamonds</grapheme><phoneme>dˈaɪəməndz</phoneme></lexeme> <!-- B185: di&apos;monds -->
  <lexeme><grapheme>glad-heart id</grapheme><phoneme>ɡlˈædhˈɑːɹtᵻd</phoneme></lexeme> <!-- B186: glad-hearted -->
  <lexeme><grapheme>base</grapheme><phoneme>ˈbeɪs</phoneme></lexeme> <!-- B187 B188: bass -->
  <lexeme><grapheme>best-heart id</grapheme><phoneme>bˈɛsthˈɑːɹtᵻd</phoneme></lexeme> <!-- B190: best-hearted -->
  <lexeme><grapheme>broken heart id</grapheme><phoneme>bɹˈoʊkənhˈɑːɹtᵻd</phoneme></lexeme> <!-- B191: broken-hearted -->
  <lexeme><grapheme>tiers</grapheme><phoneme>ˈtɪɹz</phoneme></lexeme> <!-- B192 B300 B307: tears -->
  <lexeme><grapheme>Yes</grapheme><phoneme>jˈɛs</phoneme></lexeme> <!-- B193: Y-e-s -->
  <lexeme><grapheme>in and day shen</grapheme><phoneme>ˌɪnəndˈeɪʃən</phoneme></lexeme> <!-- B197: inundation -->
  <lexeme><grapheme>hard heart id</grapheme><phoneme>hˈɑːɹdhˈɑːɹtᵻd</phoneme></lexeme> <!-- B198: hard-hearted -->
  <lexeme><grapheme>spare it</grapheme><phoneme>ˈspɛɹɪt</phoneme></lexeme> <!-- B203: sperrit -->
  <lexeme><grapheme>guilty eszt</grapheme><phoneme>ɡˈɪltiɪst</phoneme></lexeme> <!-- B204: guiltiest -->
  <lexeme><grapheme>hay sund</grapheme><phoneme>hˈeɪsənd</phoneme></lexeme> <!-- B205: hastened -->
  <lexeme><grapheme>on eszt</grapheme><phoneme>ˈɑːnɪst</phoneme></lexeme> <!-- B206: honest -->
  <lexeme><grapheme>on sat is fide</grapheme><phoneme>ʌnˈsætɪsfaɪd</phoneme></lexeme> <!-- B208: unsatisfied -->
  <lexeme><grapheme>heart id</grapheme><phoneme>hˈɑːɹtᵻd</phoneme></lexeme> <!-- B210: hearted -->
  <lexeme><grapheme>worse stud</grapheme><phoneme>ˈwʊstɪd</phoneme></lexeme> <!-- B213: worsted -->
  <lexeme><grapheme>a company ing</grapheme><phoneme>ɐkˈʌmpəniɪŋ</phoneme></lexeme> <!-- B214: accompanying -->
  <lexeme><grapheme>conceit id</grapheme><phoneme>kənsˈiːtᵻd</phoneme></lexeme> <!-- B215: conceited -->
  <lexeme><grapheme>tizz</grapheme><phoneme>ˈtɪz</phoneme></lexeme> <!-- B216 B362: &apos;Tis -->
  <lexeme><grapheme>wown dup</grapheme><phoneme>ˈwaʊnd ˈʌp</phoneme></lexeme> <!-- B218: wound up -->
  <lexeme><grapheme>some airs</grapheme><phoneme>ˈsʌmɚz</phoneme></lexeme> <!-- B219: som&apos;ers -->
  <lexeme><grapheme>superintendents</grapheme><phoneme>sˌuːpɚɹɪntˈɛndənts</phoneme></lexeme> <!-- B220: sup&apos;rintendents -->
  <lexeme><grapheme>butt</grapheme><phoneme>bˈʌt</phoneme></lexeme> <!-- B222: But -->
  <lexeme><grapheme>toy old</grapheme><phoneme>tˈɔɪld</phoneme></lexeme> <!-- B223: toiled -->
  <lexeme><grapheme>meow</grapheme><phoneme>miˈaʊ</phoneme></lexeme> <!-- B224: maow -->
  <lexeme><grapheme>worse an</grapheme><phoneme>ˈwɜːsən</phoneme></lexeme> <!-- B226: worse&apos;n -->
  <lexeme><grapheme>you bo</grapheme><phoneme>ˈjuː ˈboʊ</phoneme></lexeme> <!-- B228: yew bow -->
  <lexeme><grapheme>Fair oh et floo mih nay</grapheme><phoneme>ˈfɛɹoʊ ɛt ˈfluːmɪneɪ</phoneme></lexeme> <!-- B231: the name Ferro et flumine -->
  <lexeme><grapheme>Drum whare</grapheme><grapheme>Drumquhair</grapheme><phoneme>ˈdɹʌmwɔːɹ</phoneme></lexeme> <!-- B237: the name Drumquhair -->
  <lexeme><grapheme>tuthers</grapheme><phoneme>ˈtʌðɚz</phoneme></lexeme> <!-- B243: t&apos;other&apos;s -->
  <lexeme><grapheme>thee</grapheme><phoneme>ˈðiː</phoneme></lexeme> <!-- B246: THE -->
  <lexeme><grapheme>wownd</grapheme><phoneme>ˈwaʊnd</phoneme></lexeme> <!-- B248: wound -->
  <lexeme><grapheme>huz zah</grapheme><phoneme>həˈzɑː</phoneme></lexeme> <!-- B251: huzzah -->
  <lexeme><grapheme>Bwah zho lee</grapheme><grapheme>Boisjoli</grapheme><phoneme>bwɑːʒoʊˈliː</phoneme></lexeme> <!-- B254: the name Boisjoli -->
  <lexeme><grapheme>law day shens</grapheme><phoneme>lɔːdˈeɪʃənz</phoneme></lexeme> <!-- B256: laudations -->
  <lexeme><grapheme>cuss id</grapheme><phoneme>ˈkʌsɪd</phoneme></lexeme> <!-- B259: cussed -->
  <lexeme><grapheme>Humph</grapheme><phoneme>hˈʌmf</phoneme></lexeme> <!-- B260: Mph -->
  <lexeme><grapheme>R</grapheme><phoneme>ˈɑːɹ</phoneme></lexeme> <!-- B262: are -->
  <lexeme><grapheme>Eye oh nee</grapheme><grapheme>Ione</grapheme><phoneme>aɪˈoʊni</phoneme></lexeme> <!-- B263: the name Ione -->
  <lexeme><grapheme>Koom rith</grapheme><grapheme>Cwmrhydd</grapheme><phoneme>ˈkuːmɹɪθ</phoneme></lexeme> <!-- B264: the name Cwmrhydd -->
  <lexeme><grapheme>home E O path ick</grapheme><phoneme>ˌhoʊmioʊˈpæθɪk</phoneme></lexeme> <!-- B265: homoeopathic -->
  <lexeme><grapheme>Vroz nee</grapheme><grapheme>Wrozny</grapheme><phoneme>ˈvɹɑːzniː</phoneme></lexeme> <!-- B266: the name Wrozny -->
  <lexeme><grapheme>unfa teeged</grapheme><phoneme>ˌʌnfəˈtiːɡd</phoneme></lexeme> <!-- B268: unfatigued -->
  <lexeme><grapheme>guh long</grapheme><phoneme>ɡəˈlɔːŋ</phoneme></lexeme> <!-- B269: g&apos;lang -->
  <lexeme><grapheme>lyve</grapheme><phoneme>ˈlaɪv</phoneme></lexeme> <!-- B271 B281 B347: Live -->
  <lexeme><grapheme>liv</grapheme><phoneme>ˈlɪv</phoneme></lexeme> <!-- B272 B276 B278: live -->
  <lexeme><grapheme>lyves</grapheme><phoneme>ˈlaɪvz</phoneme></lexeme> <!-- B273 B279 B280 B426: lives -->
  <lexeme><grapheme>bunch grass</grapheme><phoneme>bˈʌntʃɡɹˈæs</phoneme></lexeme> <!-- B282: bunch-grass -->
  <lexeme><grapheme>led</grapheme><phoneme>ˈlɛd</phoneme></lexeme> <!-- B283 B363 B365 B369: lead -->
  <lexeme><grapheme>up heaved</grapheme><phoneme>ʌphˈiːvd</phoneme></lexeme> <!-- B284: upheaved -->
  <lexeme><grapheme>mustache E owes</grapheme><phoneme>məˈstæʃioʊz</phoneme></lexeme> <!-- B285: mustachios -->
  <lexeme><grapheme>Hask uh nay</grapheme><grapheme>Haskenay</grapheme><phoneme>ˈhæskəneɪ</phoneme></lexeme> <!-- B291: the name Haskenay -->
  <lexeme><grapheme>Wah kett</grapheme><grapheme>Wahquette</grapheme><phoneme>wɑːˈkɛt</phoneme></lexeme> <!-- B292: the name Wahquette -->
  <lexeme><grapheme>Cad oh wan</grapheme><grapheme>Caddowan</grapheme><phoneme>ˈkædoʊwɑːn</phoneme></lexeme> <!-- B293: the name Caddowan -->
  <lexeme><grapheme>Tarrow</grapheme><grapheme>Tarrowgh</grapheme><phoneme>ˈtæɹoʊ</phoneme></lexeme> <!-- B294: the name Tarrowgh -->
  <lexeme><grapheme>Issel bee</grapheme><grapheme>Ysselby</grapheme><phoneme>ˈɪsəlbiː</phoneme></lexeme> <!-- B295: the name Ysselby -->
  <lexeme><grapheme>my newt</grapheme><phoneme>maɪˈnuːt</phoneme></lexeme> <!-- B296 B324 B407 B419: minute -->
  <lexeme><grapheme>in car nate</grapheme><phoneme>ɪnˈkɑːɹnət</phoneme></lexeme> <!-- B298: incarnate -->
  <lexeme><grapheme>in mass</grapheme><phoneme>ɑːn ˈmæs</phoneme></lexeme> <!-- B299: en masse -->
  <lexeme><grapheme>No vrain</grapheme><grapheme>Nauvraine</grapheme><phoneme>noʊˈvɹeɪn</phoneme></lexeme> <!-- B302: the name Nauvraine -->
  <lexeme><grapheme>Pfool</grapheme><grapheme>Pfuhl</grapheme><phoneme>ˈfuːl</phoneme></lexeme> <!-- B305: the name Pfuhl -->
  <lexeme><grapheme>sway zhen</grapheme><phoneme>swˈeɪʒən</phoneme></lexeme> <!-- B306: suasion -->
  <lexeme><grapheme>sixes</grapheme><phoneme>sˈɪksᵻz</phoneme></lexeme> <!-- B308: 6&apos;s -->
  <lexeme><grapheme>Kwor vain</grapheme><grapheme>Quorvane</grapheme><phoneme>kwɔɹˈveɪn</phoneme></lexeme> <!-- B309: the name Quorvane -->
  <lexeme><grapheme>Skwah chee</grapheme><grapheme>Sqwachee</grapheme><phoneme>ˈskwɑːtʃiː</phoneme></lexeme> <!-- B310: the name Sqwachee -->
  <lexeme><grapheme>When oh catch ee</grapheme><grapheme>Wenokatchee</grapheme><phoneme>ˈwɛnoʊkætʃiː</phoneme></lexeme> <!-- B311: the name Wenokatchee -->
  <lexeme><grapheme>Sal vye</grapheme><grapheme>Szalvay</grapheme><phoneme>ˈsælvaɪ</phoneme></lexeme> <!-- B312: the name Szalvay -->
  <lexeme><grapheme>Fay hin</grapheme><grapheme>Feichin</grapheme><phoneme>ˈfeɪhɪn</phoneme></lexeme> <!-- B313: the name Feichin -->
  <lexeme><grapheme>senior</grapheme><phoneme>sˈiːnjɚ</phoneme></lexeme> <!-- B314: SR -->
  <lexeme><grapheme>Voh druh koor</grapheme><grapheme>Vaudrecourt</grapheme><phoneme>voʊdɹəˈkʊɹ</phoneme></lexeme> <!-- B315: the name Vaudrecourt -->
  <lexeme><grapheme>in vel lip ing</grapheme><phoneme>ɛnvˈɛləpɪŋ</phoneme></lexeme> <!-- B316: enveloping -->
  <lexeme><grapheme>Hef zih bah</grapheme><grapheme>Hephzibah</grapheme><phoneme>ˈhɛfzɪbɑː</phoneme></lexeme> <!-- B319: the name Hephzibah -->
  <lexeme><grapheme>Knock nuh gool</grapheme><grapheme>Knocknagoul</grapheme><phoneme>ˈnɑːknəɡuːl</phoneme></lexeme> <!-- B320: the name Knocknagoul -->
  <lexeme><grapheme>E labber it</grapheme><phoneme>ɪˈlæbɚɹət</phoneme></lexeme> <!-- B323: elaborate -->
  <lexeme><grapheme>leveed</grapheme><phoneme>lˈɛvid</phoneme></lexeme> <!-- B327: levied -->
  <lexeme><grapheme>Beaver</grapheme><grapheme>Belvoir</grapheme><phoneme>ˈbiːvɚ</phoneme></lexeme> <!-- B328: the name Belvoir -->
  <lexeme><grapheme>leck shen</grapheme><phoneme>ˈlɛkʃən</phoneme></lexeme> <!-- B331: &apos;lection -->
  <lexeme><grapheme>dunt</grapheme><phoneme>ˈdʌnt</phoneme></lexeme> <!-- B332: d&apos;n&apos;t -->
  <lexeme><grapheme>Gur rate</grapheme><phoneme>ɡəˈɹeɪt</phoneme></lexeme> <!-- B333: Ger-reat -->
  <lexeme><grapheme>purr apps</grapheme><phoneme>pəˈɹæps</phoneme></lexeme> <!-- B334: p&apos;r&apos;aps -->
  <lexeme><grapheme>raven</grapheme><phoneme>ˈɹeɪvɪn</phoneme></lexeme> <!-- B335 B336: ravin&apos; -->
  <lexeme><grapheme>Gill hoff</grapheme><grapheme>Gilhaugh</grapheme><phoneme>ˈɡɪlhɑːf</phoneme></lexeme> <!-- B338: the name Gilhaugh -->
  <lexeme><grapheme>attach ing</grapheme><phoneme>ɐtˈætʃɪŋ</phoneme></lexeme> <!-- B344: attaching -->
  <lexeme><grapheme>duh lap uh day shen</grapheme><phoneme>dˌɪlɐpɪdˈeɪʃən</phoneme></lexeme> <!-- B348: dilapidation -->
  <lexeme><grapheme>N vel upped</grapheme><phoneme>ɛnvˈɛləpt</phoneme></lexeme> <!-- B349: enveloped -->
  <lexeme><grapheme>logger</grapheme><phoneme>ˈlɑːɡɚ</phoneme></lexeme> <!-- B350: lager -->
  <lexeme><grapheme>uhn suh fist uh kayshen</grapheme><phoneme>ʌnsəfˌɪstɪkˈeɪʃən</phoneme></lexeme> <!-- B351: unsophistication -->
  <lexeme><grapheme>blest</grapheme><phoneme>ˈblɛst</phoneme></lexeme> <!-- B352: blessed -->
  <lexeme><grapheme>rother</grapheme><phoneme>ˈɹʌðɚ</phoneme></lexeme> <!-- B353: ruther -->
  <lexeme><grapheme>Zane tree</grapheme><grapheme>Xaintry</grapheme><phoneme>ˈzeɪntɹiː</phoneme></lexeme> <!-- B357: the name Xaintry -->
  <lexeme><grapheme>M bark ayshen</grapheme><phoneme>ɛmbɑːɹkˈeɪʃən</phoneme></lexeme> <!-- B361: embarkation -->
  <lexeme><grapheme>three</grapheme><phoneme>θɹˈiː</phoneme></lexeme> <!-- B364: t-h-r-e-e -->
  <lexeme><grapheme>steady</grapheme><phoneme>stˈɛdi</phoneme></lexeme> <!-- B367: s-t-e-a-d-y -->
  <lexeme><grapheme>he self</grapheme><phoneme>hiːˈsɛlf</phoneme></lexeme> <!-- B376: heself -->
  <lexeme><grapheme>uhn very ing</grapheme><phoneme>ʌnvˈɛɹiɪŋ</phoneme></lexeme> <!-- B379: unvarying -->
  <lexeme><grapheme>club foot id</grapheme><phoneme>klˈʌbfˈʊtᵻd</phoneme></lexeme> <!-- B382: club-footed -->
  <lexeme><grapheme>Am berry</grapheme><grapheme>Ambery</grapheme><phoneme>ˈæmbɛɹi</phoneme></lexeme> <!-- B384: the name Ambery -->
  <lexeme><grapheme>upps</grapheme><phoneme>ˈʌps</phoneme></lexeme> <!-- B385: ups -->
  <lexeme><grapheme>plasser</grapheme><phoneme>ˈplæsɚ</phoneme></lexeme> <!-- B389: placer -->
  <lexeme><grapheme>fir</grapheme><phoneme>fɚ</phoneme></lexeme> <!-- B392: f&apos;r -->
  <lexeme><grapheme>hole soled</grapheme><phoneme>hˈoʊlsˈoʊld</phoneme></lexeme> <!-- B395: whole-souled -->
  <lexeme><grapheme>eruption</grapheme><phoneme>ɪɹˈʌpʃən</phoneme></lexeme> <!-- B398: irruption -->
  <lexeme><grapheme>Gwen thlee an</grapheme><grapheme>Gwenllian</grapheme><phoneme>ˈɡwɛnθliən</phoneme></lexeme> <!-- B399: the name Gwenllian -->
  <lexeme><grapheme>uhn con fined</grapheme><phoneme>ˌʌnkənˈfaɪnd</phoneme></lexeme> <!-- B400: unconfined -->
  <lexeme><grapheme>ecstasy</grapheme><phoneme>ˈɛkstəsi</phoneme></lexeme> <!-- B401: ecstacy -->
  <lexeme><grapheme>Rode win</grapheme><grapheme>Hrodwin</grapheme><phoneme>ˈɹoʊdwɪn</phoneme></lexeme> <!-- B402: the name Hrodwin -->
  <lexeme><grapheme>Mul kah hee</grapheme><grapheme>Mulcahy</grapheme><phoneme>mʌlˈkɑːhi</phoneme></lexeme> <!-- B406: the name Mulcahy -->
  <lexeme><grapheme>on ur a bull</grapheme><phoneme>ˈɑːnɚɹəbəl</phoneme></lexeme> <!-- B408: honorable -->
  <lexeme><grapheme>miss app rie hen shen</grapheme><phoneme>mɪsˌæpɹihˈɛnʃən</phoneme></lexeme> <!-- B410: misapprehension -->
  <lexeme><grapheme>Ho zay uh</grapheme><grapheme>Hosea</grapheme><phoneme>hoʊˈzeɪə</phoneme></lexeme> <!-- B411: the name Hosea -->
  <lexeme><grapheme>rk</grapheme><phoneme>ˈɚk</phoneme></lexeme> <!-- B415: r-r-r-rk -->
  <lexeme><grapheme>whizzing</grapheme><phoneme>wˈɪzɪŋ</phoneme></lexeme> <!-- B417: wh-izzing -->
  <lexeme><grapheme>red</grapheme><phoneme>ˈɹɛd</phoneme></lexeme> <!-- B425: read -->
  <lexeme><grapheme>second</grapheme><phoneme>sˈɛkənd</phoneme></lexeme> <!-- B427: 2d -->
  <lexeme><grapheme>vilified</grapheme><phoneme>vˈɪlᵻfˌaɪd</phoneme></lexeme> <!-- B430: villified -->
  <lexeme><grapheme>Nar seess</grapheme><grapheme>Narcisse</grapheme><phoneme>nɑːɹˈsiːs</phoneme></lexeme> <!-- B432: the name Narcisse -->
  <lexeme><grapheme>cast uh gayshen</grapheme><phoneme>kˌæstɪɡˈeɪʃən</phoneme></lexeme> <!-- B434: castigation -->
  <lexeme><grapheme>beenraven</grapheme><phoneme>bɪn ˈɹeɪvɪn</phoneme></lexeme> <!-- B335: "been ravin&apos;" as the rule leaves it -->
  <lexeme><grapheme>hadtoy old</grapheme><phoneme>hæd ˈtɔɪld</phoneme></lexeme> <!-- B223: "had toiled" as the rule leaves it -->
</lexicon>
