// Made by make_url_cases.py from Python's urllib.parse. Do not edit.
#pragma once

struct UrlParam { const char* name; const char* value; };
struct UrlCase { const char* url; const char* scheme; const char* path;
                 const char* query; int param_count; UrlParam params[8]; };
inline const UrlCase kUrlCases[] = {
    {"app:about", "app", "about", nullptr, 0, {}},
    {"x:a%41b\077n=1&n=2&m", "x", "aAb", "n=1&n=2&m", 2, {{"n", "1, 2"}, {"m", ""}}},
    {"x:a%41b", "x", "a%41b", nullptr, 0, {}},
    {"http://host:80/p%20q\077a=%7e&b=%zz&c=%4", "http", "//host:80/p q", "a=%7e&b=%zz&c=%4", 3, {{"a", "~"}, {"b", "%zz"}, {"c", "%4"}}},
    {"tel:+1555\077x=a+b", "tel", "+1555", "x=a+b", 1, {{"x", "a+b"}}},
    {"mailto:me@example.org\077subject=hi%20there&body=", "mailto", "me@example.org", "subject=hi%20there&body=", 2, {{"subject", "hi there"}, {"body", ""}}},
    {"rtsp://media.example/s\077=v&&k&", "rtsp", "//media.example/s", "=v&&k&", 2, {{"", "v"}, {"k", ""}}},
    {"x:\077", "x", "", "", 0, {}},
    {"x:p\077a=1=2", "x", "p", "a=1=2", 1, {{"a", "1=2"}}},
    {"file:///a/b%2fc\077q", "file", "///a/b/c", "q", 1, {{"q", ""}}},
    {"x:%e2%82%ac\077e=%E2%82%AC&%41=%42", "x", "\342\202\254", "e=%E2%82%AC&%41=%42", 2, {{"e", "\342\202\254"}, {"A", "B"}}},
    {"wtai://wp/mc;0123\077ok=%", "wtai", "//wp/mc;0123", "ok=%", 1, {{"ok", "%"}}},
    {"https://h/%41%\077x=%%41", "https", "//h/A%", "x=%%41", 1, {{"x", "%A"}}},
};
