package app;

/** A large constant pool. */
public class Constants {
    public static final String[] WORDS = {
        "word000",
        "word001",
        "word002",
        "word003",
        "word004",
        "word005",
        "word006",
        "word007",
        "word008",
        "word009",
        "word010",
        "word011",
        "word012",
        "word013",
        "word014",
        "word015",
        "word016",
        "word017",
        "word018",
        "word019",
        "word020",
        "word021",
        "word022",
        "word023",
        "word024",
        "word025",
        "word026",
        "word027",
        "word028",
        "word029",
        "word030",
        "word031",
        "word032",
        "word033",
        "word034",
        "word035",
        "word036",
        "word037",
        "word038",
        "word039",
        "word040",
        "word041",
        "word042",
        "word043",
        "word044",
        "word045",
        "word046",
        "word047",
        "word048",
        "word049",
        "word050",
        "word051",
        "word052",
        "word053",
        "word054",
        "word055",
        "word056",
        "word057",
        "word058",
        "word059",
        "word060",
        "word061",
        "word062",
        "word063",
        "word064",
        "word065",
        "word066",
        "word067",
        "word068",
        "word069",
        "word070",
        "word071",
        "word072",
        "word073",
        "word074",
        "word075",
        "word076",
        "word077",
        "word078",
        "word079",
        "word080",
        "word081",
        "word082",
        "word083",
        "word084",
        "word085",
        "word086",
        "word087",
        "word088",
        "word089",
        "word090",
        "word091",
        "word092",
        "word093",
        "word094",
        "word095",
        "word096",
        "word097",
        "word098",
        "word099",
        "word100",
        "word101",
        "word102",
        "word103",
        "word104",
        "word105",
        "word106",
        "word107",
        "word108",
        "word109",
        "word110",
        "word111",
        "word112",
        "word113",
        "word114",
        "word115",
        "word116",
        "word117",
        "word118",
        "word119",
        "word120",
        "word121",
        "word122",
        "word123",
        "word124",
        "word125",
        "word126",
        "word127",
        "word128",
        "word129",
        "word130",
        "word131",
        "word132",
        "word133",
        "word134",
        "word135",
        "word136",
        "word137",
        "word138",
        "word139",
        "word140",
        "word141",
        "word142",
        "word143",
        "word144",
        "word145",
        "word146",
        "word147",
        "word148",
        "word149",
        "word150",
        "word151",
        "word152",
        "word153",
        "word154",
        "word155",
        "word156",
        "word157",
        "word158",
        "word159",
        "word160",
        "word161",
        "word162",
        "word163",
        "word164",
        "word165",
        "word166",
        "word167",
        "word168",
        "word169",
        "word170",
        "word171",
        "word172",
        "word173",
        "word174",
        "word175",
        "word176",
        "word177",
        "word178",
        "word179",
        "word180",
        "word181",
        "word182",
        "word183",
        "word184",
        "word185",
        "word186",
        "word187",
        "word188",
        "word189",
        "word190",
        "word191",
        "word192",
        "word193",
        "word194",
        "word195",
        "word196",
        "word197",
        "word198",
        "word199",
        "word200",
        "word201",
        "word202",
        "word203",
        "word204",
        "word205",
        "word206",
        "word207",
        "word208",
        "word209",
        "word210",
        "word211",
        "word212",
        "word213",
        "word214",
        "word215",
        "word216",
        "word217",
        "word218",
        "word219",
        "word220",
        "word221",
        "word222",
        "word223",
        "word224",
        "word225",
        "word226",
        "word227",
        "word228",
        "word229",
        "word230",
        "word231",
        "word232",
        "word233",
        "word234",
        "word235",
        "word236",
        "word237",
        "word238",
        "word239",
        "word240",
        "word241",
        "word242",
        "word243",
        "word244",
        "word245",
        "word246",
        "word247",
        "word248",
        "word249",
        "word250",
        "word251",
        "word252",
        "word253",
        "word254",
        "word255",
        "word256",
        "word257",
        "word258",
        "word259",
        "word260",
        "word261",
        "word262",
        "word263",
        "word264",
        "word265",
        "word266",
        "word267",
        "word268",
        "word269",
        "word270",
        "word271",
        "word272",
        "word273",
        "word274",
        "word275",
        "word276",
        "word277",
        "word278",
        "word279",
        "word280",
        "word281",
        "word282",
        "word283",
        "word284",
        "word285",
        "word286",
        "word287",
        "word288",
        "word289",
        "word290",
        "word291",
        "word292",
        "word293",
        "word294",
        "word295",
        "word296",
        "word297",
        "word298",
        "word299",
    };
    public static int pick(int i) {
        switch (i) {
        case 0: return 100000;
        case 1: return 107919;
        case 2: return 115838;
        case 3: return 123757;
        case 4: return 131676;
        case 5: return 139595;
        case 6: return 147514;
        case 7: return 155433;
        case 8: return 163352;
        case 9: return 171271;
        case 10: return 179190;
        case 11: return 187109;
        case 12: return 195028;
        case 13: return 202947;
        case 14: return 210866;
        case 15: return 218785;
        case 16: return 226704;
        case 17: return 234623;
        case 18: return 242542;
        case 19: return 250461;
        case 20: return 258380;
        case 21: return 266299;
        case 22: return 274218;
        case 23: return 282137;
        case 24: return 290056;
        case 25: return 297975;
        case 26: return 305894;
        case 27: return 313813;
        case 28: return 321732;
        case 29: return 329651;
        case 30: return 337570;
        case 31: return 345489;
        case 32: return 353408;
        case 33: return 361327;
        case 34: return 369246;
        case 35: return 377165;
        case 36: return 385084;
        case 37: return 393003;
        case 38: return 400922;
        case 39: return 408841;
        case 40: return 416760;
        case 41: return 424679;
        case 42: return 432598;
        case 43: return 440517;
        case 44: return 448436;
        case 45: return 456355;
        case 46: return 464274;
        case 47: return 472193;
        case 48: return 480112;
        case 49: return 488031;
        case 50: return 495950;
        case 51: return 503869;
        case 52: return 511788;
        case 53: return 519707;
        case 54: return 527626;
        case 55: return 535545;
        case 56: return 543464;
        case 57: return 551383;
        case 58: return 559302;
        case 59: return 567221;
        case 60: return 575140;
        case 61: return 583059;
        case 62: return 590978;
        case 63: return 598897;
        case 64: return 606816;
        case 65: return 614735;
        case 66: return 622654;
        case 67: return 630573;
        case 68: return 638492;
        case 69: return 646411;
        case 70: return 654330;
        case 71: return 662249;
        case 72: return 670168;
        case 73: return 678087;
        case 74: return 686006;
        case 75: return 693925;
        case 76: return 701844;
        case 77: return 709763;
        case 78: return 717682;
        case 79: return 725601;
        case 80: return 733520;
        case 81: return 741439;
        case 82: return 749358;
        case 83: return 757277;
        case 84: return 765196;
        case 85: return 773115;
        case 86: return 781034;
        case 87: return 788953;
        case 88: return 796872;
        case 89: return 804791;
        case 90: return 812710;
        case 91: return 820629;
        case 92: return 828548;
        case 93: return 836467;
        case 94: return 844386;
        case 95: return 852305;
        case 96: return 860224;
        case 97: return 868143;
        case 98: return 876062;
        case 99: return 883981;
        case 100: return 891900;
        case 101: return 899819;
        case 102: return 907738;
        case 103: return 915657;
        case 104: return 923576;
        case 105: return 931495;
        case 106: return 939414;
        case 107: return 947333;
        case 108: return 955252;
        case 109: return 963171;
        case 110: return 971090;
        case 111: return 979009;
        case 112: return 986928;
        case 113: return 994847;
        case 114: return 1002766;
        case 115: return 1010685;
        case 116: return 1018604;
        case 117: return 1026523;
        case 118: return 1034442;
        case 119: return 1042361;
        case 120: return 1050280;
        case 121: return 1058199;
        case 122: return 1066118;
        case 123: return 1074037;
        case 124: return 1081956;
        case 125: return 1089875;
        case 126: return 1097794;
        case 127: return 1105713;
        case 128: return 1113632;
        case 129: return 1121551;
        case 130: return 1129470;
        case 131: return 1137389;
        case 132: return 1145308;
        case 133: return 1153227;
        case 134: return 1161146;
        case 135: return 1169065;
        case 136: return 1176984;
        case 137: return 1184903;
        case 138: return 1192822;
        case 139: return 1200741;
        case 140: return 1208660;
        case 141: return 1216579;
        case 142: return 1224498;
        case 143: return 1232417;
        case 144: return 1240336;
        case 145: return 1248255;
        case 146: return 1256174;
        case 147: return 1264093;
        case 148: return 1272012;
        case 149: return 1279931;
        case 150: return 1287850;
        case 151: return 1295769;
        case 152: return 1303688;
        case 153: return 1311607;
        case 154: return 1319526;
        case 155: return 1327445;
        case 156: return 1335364;
        case 157: return 1343283;
        case 158: return 1351202;
        case 159: return 1359121;
        case 160: return 1367040;
        case 161: return 1374959;
        case 162: return 1382878;
        case 163: return 1390797;
        case 164: return 1398716;
        case 165: return 1406635;
        case 166: return 1414554;
        case 167: return 1422473;
        case 168: return 1430392;
        case 169: return 1438311;
        case 170: return 1446230;
        case 171: return 1454149;
        case 172: return 1462068;
        case 173: return 1469987;
        case 174: return 1477906;
        case 175: return 1485825;
        case 176: return 1493744;
        case 177: return 1501663;
        case 178: return 1509582;
        case 179: return 1517501;
        case 180: return 1525420;
        case 181: return 1533339;
        case 182: return 1541258;
        case 183: return 1549177;
        case 184: return 1557096;
        case 185: return 1565015;
        case 186: return 1572934;
        case 187: return 1580853;
        case 188: return 1588772;
        case 189: return 1596691;
        case 190: return 1604610;
        case 191: return 1612529;
        case 192: return 1620448;
        case 193: return 1628367;
        case 194: return 1636286;
        case 195: return 1644205;
        case 196: return 1652124;
        case 197: return 1660043;
        case 198: return 1667962;
        case 199: return 1675881;
        default: return 0;
        }
    }
    public static final long L0 = 10000000000L;
    public static final long L1 = 10000104729L;
    public static final long L2 = 10000209458L;
    public static final long L3 = 10000314187L;
    public static final long L4 = 10000418916L;
    public static final long L5 = 10000523645L;
    public static final long L6 = 10000628374L;
    public static final long L7 = 10000733103L;
    public static final long L8 = 10000837832L;
    public static final long L9 = 10000942561L;
    public static final long L10 = 10001047290L;
    public static final long L11 = 10001152019L;
    public static final long L12 = 10001256748L;
    public static final long L13 = 10001361477L;
    public static final long L14 = 10001466206L;
    public static final long L15 = 10001570935L;
    public static final long L16 = 10001675664L;
    public static final long L17 = 10001780393L;
    public static final long L18 = 10001885122L;
    public static final long L19 = 10001989851L;
    public static final long L20 = 10002094580L;
    public static final long L21 = 10002199309L;
    public static final long L22 = 10002304038L;
    public static final long L23 = 10002408767L;
    public static final long L24 = 10002513496L;
    public static final long L25 = 10002618225L;
    public static final long L26 = 10002722954L;
    public static final long L27 = 10002827683L;
    public static final long L28 = 10002932412L;
    public static final long L29 = 10003037141L;
    public static final long L30 = 10003141870L;
    public static final long L31 = 10003246599L;
    public static final long L32 = 10003351328L;
    public static final long L33 = 10003456057L;
    public static final long L34 = 10003560786L;
    public static final long L35 = 10003665515L;
    public static final long L36 = 10003770244L;
    public static final long L37 = 10003874973L;
    public static final long L38 = 10003979702L;
    public static final long L39 = 10004084431L;
    public static final long L40 = 10004189160L;
    public static final long L41 = 10004293889L;
    public static final long L42 = 10004398618L;
    public static final long L43 = 10004503347L;
    public static final long L44 = 10004608076L;
    public static final long L45 = 10004712805L;
    public static final long L46 = 10004817534L;
    public static final long L47 = 10004922263L;
    public static final long L48 = 10005026992L;
    public static final long L49 = 10005131721L;
    public static final long L50 = 10005236450L;
    public static final long L51 = 10005341179L;
    public static final long L52 = 10005445908L;
    public static final long L53 = 10005550637L;
    public static final long L54 = 10005655366L;
    public static final long L55 = 10005760095L;
    public static final long L56 = 10005864824L;
    public static final long L57 = 10005969553L;
    public static final long L58 = 10006074282L;
    public static final long L59 = 10006179011L;
    public static final double D0 = 0.25;
    public static final double D1 = 1.25;
    public static final double D2 = 2.25;
    public static final double D3 = 3.25;
    public static final double D4 = 4.25;
    public static final double D5 = 5.25;
    public static final double D6 = 6.25;
    public static final double D7 = 7.25;
    public static final double D8 = 8.25;
    public static final double D9 = 9.25;
    public static final double D10 = 10.25;
    public static final double D11 = 11.25;
    public static final double D12 = 12.25;
    public static final double D13 = 13.25;
    public static final double D14 = 14.25;
    public static final double D15 = 15.25;
    public static final double D16 = 16.25;
    public static final double D17 = 17.25;
    public static final double D18 = 18.25;
    public static final double D19 = 19.25;
    public static final double D20 = 20.25;
    public static final double D21 = 21.25;
    public static final double D22 = 22.25;
    public static final double D23 = 23.25;
    public static final double D24 = 24.25;
    public static final double D25 = 25.25;
    public static final double D26 = 26.25;
    public static final double D27 = 27.25;
    public static final double D28 = 28.25;
    public static final double D29 = 29.25;
    public static final double D30 = 30.25;
    public static final double D31 = 31.25;
    public static final double D32 = 32.25;
    public static final double D33 = 33.25;
    public static final double D34 = 34.25;
    public static final double D35 = 35.25;
    public static final double D36 = 36.25;
    public static final double D37 = 37.25;
    public static final double D38 = 38.25;
    public static final double D39 = 39.25;
    public static final double D40 = 40.25;
    public static final double D41 = 41.25;
    public static final double D42 = 42.25;
    public static final double D43 = 43.25;
    public static final double D44 = 44.25;
    public static final double D45 = 45.25;
    public static final double D46 = 46.25;
    public static final double D47 = 47.25;
    public static final double D48 = 48.25;
    public static final double D49 = 49.25;
    public static final double D50 = 50.25;
    public static final double D51 = 51.25;
    public static final double D52 = 52.25;
    public static final double D53 = 53.25;
    public static final double D54 = 54.25;
    public static final double D55 = 55.25;
    public static final double D56 = 56.25;
    public static final double D57 = 57.25;
    public static final double D58 = 58.25;
    public static final double D59 = 59.25;
}
