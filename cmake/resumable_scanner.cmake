# Makes the flex-generated matcher resumable (see scanner/match_resume.h): run on the generated
# scanner right after flex. Each edit replaces one exact piece of flex 2.6's output; when a piece
# is not found exactly once (another flex, other options), the build stops here.
# Usage: cmake -DSCANNER=FILE -P cmake/resumable_scanner.cmake
if(NOT SCANNER)
  message(FATAL_ERROR "resumable_scanner: SCANNER=FILE is required")
endif()
file(READ "${SCANNER}" text)

function(replace_once what old new)
  string(FIND "${text}" "${old}" first)
  string(FIND "${text}" "${old}" last REVERSE)
  if(first EQUAL -1 OR NOT first EQUAL last)
    message(FATAL_ERROR "resumable_scanner: ${SCANNER}: the ${what} is not where flex 2.6.4 puts it; "
                        "the generated matcher cannot be made resumable")
  endif()
  string(REPLACE "${old}" "${new}" replaced "${text}")
  set(text "${replaced}" PARENT_SCOPE)
endfunction()

# An accepted token ends the record (after YY_USER_ACTION, whose pause test puts the token back).
replace_once("rule set-up"
  "#define YY_RULE_SETUP \\\n\tYY_USER_ACTION\n"
  "#define YY_RULE_SETUP \\\n\tYY_USER_ACTION \\\n\tmatchResume.Forget();\n")

# A token put back for a pause is matched on from where its last walk stopped.
replace_once("match loop's start"
  "\t\tyy_current_state = (yy_start);\nyy_match:\n"
  "\t\tyy_current_state = (yy_start);
\t\tif ( matchResume.held &&
\t\t     ! matchResume.Resume( (yy_start), yy_bp, &YY_CURRENT_BUFFER_LVALUE->yy_ch_buf[(yy_n_chars)],
\t\t                           yy_current_state, yy_cp, (yy_last_accepting_state), (yy_last_accepting_cpos) ) )
\t\t\tmatchResume.Forget();
yy_match:\n")

# A token whose rule is certain from the buffered bytes (a word or a sentence word of a run of
# words and punctuation, a one-byte token) is found without the automaton
# (TextScanner::MatchCertainToken) and goes to its action as the automaton's token would. The
# one-byte tokens it applies on the way move the token's start: the automaton starts there, in
# the start condition they leave.
replace_once("match loop's label"
  "\nyy_match:\n"
  "
\t\tif ( kFastPaths && ! matchResume.held )
\t\t\t{
\t\t\tchar *runTokenEnd = MatchCertainToken( yy_bp, yy_act );
\t\t\tif ( runTokenEnd )
\t\t\t\t{
\t\t\t\tyy_cp = runTokenEnd;
\t\t\t\tYY_DO_BEFORE_ACTION;
\t\t\t\tgoto do_action;
\t\t\t\t}
\t\t\tif ( runRefill )
\t\t\t\t{
\t\t\t\tyy_cp = &YY_CURRENT_BUFFER_LVALUE->yy_ch_buf[(yy_n_chars) + 1];
\t\t\t\tYY_DO_BEFORE_ACTION;
\t\t\t\tyy_act = YY_END_OF_BUFFER;
\t\t\t\tgoto do_action;
\t\t\t\t}
\t\t\tyy_cp = yy_bp;
\t\t\tyy_current_state = (yy_start);
\t\t\t}
yy_match:\n")

# A refill that the run matcher asked for (TextScanner::runRefill) stands where the automaton's
# walk of the token would have met the end of the buffer. When it read bytes, the token is matched
# again from its start, where the run matcher decides it with them; otherwise the end of the
# buffer is handled as after the walk (the walk is made then, from the token's start).
replace_once("end of buffer"
  "\tcase YY_END_OF_BUFFER:\n\t\t{\n"
  "\tcase YY_END_OF_BUFFER:\n\t\t{\n\t\tconst bool refillForRun = runRefill;\n\t\trunRefill = false;\n")
replace_once("refill's scan on"
  "\n\t\t\tcase EOB_ACT_CONTINUE_SCAN:\n"
  "\n\t\t\tcase EOB_ACT_CONTINUE_SCAN:
\t\t\t\tif ( refillForRun )
\t\t\t\t\t{
\t\t\t\t\t(yy_c_buf_p) = (yytext_ptr);
\t\t\t\t\t(yy_hold_char) = *(yy_c_buf_p);
\t\t\t\t\tcontinue;
\t\t\t\t\t}
")

# The walk after a refill or up to a NUL goes on from the last one, and is remembered.
replace_once("previous-state walk"
  "\tyy_current_state = (yy_start);\n\n\tfor ( yy_cp = (yytext_ptr) + YY_MORE_ADJ; yy_cp < (yy_c_buf_p); ++yy_cp )\n"
  "\tyy_current_state = (yy_start);
\tyy_cp = (yytext_ptr) + YY_MORE_ADJ;
\tMatchResume &resume = static_cast<TextScanner *>( this )->matchResume;
\tresume.Resume( (yy_start), (yytext_ptr), (yy_c_buf_p), yy_current_state, yy_cp,
\t               (yy_last_accepting_state), (yy_last_accepting_cpos) );

\tfor ( ; yy_cp < (yy_c_buf_p); ++yy_cp )\n")
replace_once("previous-state result"
  "\treturn yy_current_state;\n}\n"
  "\tresume.Remember( (yy_start), (yytext_ptr), (yy_c_buf_p), yy_current_state,
\t                 (yy_last_accepting_state), (yy_last_accepting_cpos) );
\treturn yy_current_state;\n}\n")

# A refill moves the partial token to the front of the buffer; once it is there, the move is
# a copy onto itself, which is skipped.
replace_once("refill's move"
  "\tfor ( i = 0; i < number_to_move; ++i )\n\t\t*(dest++) = *(source++);\n"
  "\tif ( ! kFastPaths || dest != source )
\tfor ( i = 0; i < number_to_move; ++i )
\t\t*(dest++) = *(source++);\n")

file(WRITE "${SCANNER}" "${text}")
