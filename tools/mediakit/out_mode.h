// mediakit out: argv as given to mediakit ("mediakit out ...").
#pragma once

int mediakit_out_main(int argc, char** argv);
