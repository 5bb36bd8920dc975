-- Template database: every table the program uses. The program creates no table.
-- Column order is binding: rows are inserted and read by position.
PRAGMA page_size = 4096;

CREATE TABLE GrpCard (
  Grp_Id INTEGER PRIMARY KEY,
  Grp_Level INTEGER,
  Grp_Name TEXT,
  Grp_Order INTEGER,
  Grp_Status INTEGER
);

CREATE TABLE BusinessCard (
  BC_Id INTEGER PRIMARY KEY,
  Grp_Id INTEGER,
  BC_IconId TEXT,
  BC_Name TEXT,
  BC_Title TEXT,
  BC_Company TEXT,
  BC_Mobile TEXT,
  BC_Mobile2 TEXT,
  BC_Phone TEXT,
  BC_AnotherPhone TEXT,
  BC_Extension TEXT,
  BC_Extension2 TEXT,
  BC_HomePhone TEXT,
  BC_Fax TEXT,
  BC_Email TEXT,
  BC_PostCode TEXT,
  BC_PhoneAreaCode TEXT,
  BC_Address TEXT,
  BC_Abbreviate TEXT,
  BC_Note TEXT,
  BC_Ring TEXT,
  BC_Dep TEXT,
  BC_Order INTEGER,
  BC_Status INTEGER
);

CREATE TABLE Department (
  Dep_Id INTEGER PRIMARY KEY,
  PDep_Id INTEGER,
  Dep_Level INTEGER,
  Dep_Name TEXT,
  Dep_Leader TEXT,
  Dep_PhoneAreaCode TEXT,
  Dep_Phone TEXT,
  Dep_Anotherphone TEXT,
  Dep_Fax TEXT,
  Dep_Business TEXT,
  Dep_PostCode TEXT,
  Dep_Address TEXT,
  Dep_Order INTEGER,
  Dep_Status INTEGER
);

CREATE TABLE Staff (
  SC_Id INTEGER PRIMARY KEY,
  Dep_Id INTEGER,
  SC_IconId TEXT,
  SC_Name TEXT,
  SC_Title TEXT,
  SC_Mobile TEXT,
  SC_Mobile2 TEXT,
  SC_PhoneAreaCode TEXT,
  SC_Phone TEXT,
  SC_Extension TEXT,
  SC_Extension2 TEXT,
  SC_Phone2 TEXT,
  SC_HomePhone TEXT,
  SC_Fax TEXT,
  SC_Email TEXT,
  SC_Business TEXT,
  SC_Ring TEXT,
  SC_Abbreviate TEXT,
  SC_Note TEXT,
  SC_Order INTEGER,
  SC_Stat INTEGER
);

CREATE TABLE GrpResource (
  RGrp_Id INTEGER PRIMARY KEY,
  RGrp_Name TEXT,
  RGrp_Level INTEGER,
  RGrp_Order INTEGER,
  RGrp_Status INTEGER
);

CREATE TABLE LocalResource (
  LR_Id INTEGER PRIMARY KEY,
  RGrp_Id INTEGER,
  LR_Name TEXT,
  LR_Contact TEXT,
  LR_Mobile TEXT,
  LR_Phone TEXT,
  LR_AnotherPhone TEXT,
  LR_Fax TEXT,
  LR_URL TEXT,
  LR_PostCode TEXT,
  LR_Address TEXT,
  LR_Order INTEGER,
  LR_Status INTEGER
);

CREATE TABLE CallRecord (
  CRec_Id INTEGER PRIMARY KEY,
  CRec_Dir INTEGER,
  CRec_RecFile TEXT,
  CRec_Name TEXT,
  CRec_Phone TEXT,
  CRec_CallDate TEXT,
  CRec_CallSeconds INTEGER,
  CRec_RecSeconds INTEGER,
  CRec_Status INTEGER
);

CREATE TABLE VoiceRecord (
  VRec_Id INTEGER PRIMARY KEY,
  CRec_Id INTEGER,
  VRec_RecFile TEXT,
  VRec_RecDate TEXT,
  VRec_RecSeconds INTEGER,
  VRec_Status INTEGER,
  VRec_Note TEXT
);

CREATE TABLE LeaveWord (
  LW_Id INTEGER PRIMARY KEY,
  LW_RecFile TEXT,
  LW_Title TEXT,
  LW_Date TEXT,
  LW_Seconds INTEGER,
  LW_State INTEGER
);

CREATE TABLE User (
  User_Id INTEGER PRIMARY KEY,
  User_Name TEXT,
  User_Password TEXT
);

-- Recordings are looked up by their call and by their file name.
CREATE INDEX VoiceRecord_Call ON VoiceRecord (CRec_Id);
CREATE INDEX VoiceRecord_File ON VoiceRecord (VRec_RecFile);
-- Cards are listed a group at a time, in their order without a sort; the
-- index serves every look-up by group alone as well.
CREATE INDEX BusinessCard_GroupOrder ON BusinessCard (Grp_Id, BC_Order);
-- Staff are listed a department at a time.
CREATE INDEX Staff_Department ON Staff (Dep_Id);

VACUUM;
