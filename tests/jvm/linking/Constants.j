.class public k/Constants
.super java/lang/Object
.field public static final c C = 74565
.field public static final b B = 255
.field public static final z Z = 2
.field public static final s S = 98304
.field public static final j J = 81985529216486895
.field public static final d D = 1.5
.field public static final t Ljava/lang/String; = "text"
.field public static u Ljava/lang/String; = "text"
.field public static plain I
